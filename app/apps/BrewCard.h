#pragma once

#include "apps/BrewOutdatedItem.h"

#include <QList>

#include "widgets/CardBackground.h"

class QPushButton;
class QVBoxLayout;

namespace mossgate {

class AppsModel;
class BusyIndicator;
class LineLabel;
class TintedButton;

// The Apps page's Homebrew card: how the last check went, Check for Updates, Update All (Stop After This
// One while it runs), brew's latest line, then the outdated casks and formulae (five formulae until the
// user asks for all of them).
class BrewCard : public CardBackground {
    Q_OBJECT
public:
    explicit BrewCard(AppsModel& model, QWidget* parent = nullptr);

    // "Looking for updates…", "Could not check for updates: …", "2 updates available · checked 5 min. ago".
    static QString statusText(const AppsModel& model);

private:
    QWidget* header();
    QWidget* formulaeHeading();
    void refresh();
    void showRows(QVBoxLayout* list, const QList<vellumtide::BrewOutdatedItem>& items);

    AppsModel& m_model;
    bool m_showAllFormulae = false;
    LineLabel* m_status = nullptr;
    BusyIndicator* m_busy = nullptr;
    QPushButton* m_check = nullptr;
    TintedButton* m_updateAll = nullptr;
    QPushButton* m_stop = nullptr;
    LineLabel* m_progress;
    QWidget* m_casks;
    QVBoxLayout* m_caskRows;
    QWidget* m_formulae;
    QVBoxLayout* m_formulaRows;
    QPushButton* m_showAll = nullptr;
};

} // namespace mossgate
