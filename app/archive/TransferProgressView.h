#pragma once

#include "archive/ArchiveProgress.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace mossgate {

class LineLabel;

// The progress of one archive or restore, as both of their sheets show it: the title, then
// "Verifying the copy…" with a bar of the bytes read back (a spinner when the check has no measure),
// a bar with the bytes copied and the path being copied, or, before
// anything is measured, a spinner with the run's status text ("Preparing…" when it has none); last
// the footnote and Cancel, which is off while the copy is verified. Holds no state of its own.
class TransferProgressView : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 480;
    static constexpr int pathWidth = 260;

    TransferProgressView(const QString& footnote, std::function<void()> cancel, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void showProgress(const ArchiveProgress& progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* verifyingRow();
    QWidget* checkingRow();
    QWidget* copyingRow();
    QWidget* statusRow();

    LineLabel* m_title;
    QStackedWidget* m_forms;
    QProgressBar* m_bar;
    LineLabel* m_bytes;
    LineLabel* m_path;
    LineLabel* m_status;
    QProgressBar* m_checkBar;
    LineLabel* m_checkBytes;
    QPushButton* m_cancel;
};

} // namespace mossgate
