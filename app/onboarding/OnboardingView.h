#pragma once

#include "onboarding/OnboardingModel.h"

#include <QTimer>
#include <QWidget>

#include <chrono>

class QAbstractButton;
class QStackedLayout;

namespace mossgate {

class LineLabel;
class StepIndicator;
class UpdaterModel;

// The first-launch guide: the introduction, Full Disk Access and update pages in one card, a footer
// with the page's buttons and a row of step marks. It keeps no state: the page is the model's step and
// the pill its access, which the view probes again every `pollInterval` while the Full Disk Access page
// is shown. Return presses the page's one primary button.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    OnboardingView(OnboardingModel& onboarding, UpdaterModel& updater, QWidget* parent = nullptr,
        std::chrono::milliseconds pollInterval = std::chrono::seconds(1));

    // One page back; nothing on the first.
    void goBack();
    // One page on; on the last, finishes the onboarding.
    void advance();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* card();
    QWidget* footer();
    QWidget* fullDiskAccessPage();
    void showStep();
    void showAccess();
    void watchAccess();
    QAbstractButton* primaryButton() const;

    OnboardingModel& m_onboarding;
    UpdaterModel& m_updater;
    QTimer* m_poll = nullptr; // named "accessPoll", so that a test can see whether it runs
    QStackedLayout* m_pages = nullptr;
    StepIndicator* m_stepIndicator = nullptr;
    QWidget* m_pill = nullptr;
    LineLabel* m_pillText = nullptr;
    QAbstractButton* m_back = nullptr;
    QAbstractButton* m_continue = nullptr;
    QAbstractButton* m_skip = nullptr;
    QAbstractButton* m_openSettings = nullptr;
    QAbstractButton* m_start = nullptr;
};

} // namespace mossgate
