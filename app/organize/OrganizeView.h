#pragma once

#include "organize/OrganizeFolderChooser.h"
#include "organize/OrganizeModel.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;

namespace vellumtide {
struct OrganizeRun;
}

namespace mossgate {

class BusyIndicator;
class LineLabel;
class OrganizeRow;
class OrphanHistoryRow;
class RowStack;
class SectionCard;
class SegmentedToggle;
class StateAlert;
class SymbolLabel;
class TintedButton;

// The Organize page: the plan of the one Organize model (projects ready to move, those that need
// attention, those already in the projects folder), the agent history that lost its folder, and the
// controls that choose the projects folder and the layout, add a folder by hand, look again, open the
// confirmation sheet and undo the last run. It refreshes the model each time it comes on screen and keeps
// only presentation state; everything it shows is read from the model when the model changes.
class OrganizeView : public QWidget {
    Q_OBJECT
public:
    OrganizeView(OrganizeModel& model, OrganizeFolderChooser chooser = chooseOrganizeFolder,
        QWidget* parent = nullptr);

    // "Move Projects" with nothing selected, else "Move 1 Project", "Move 2 Projects".
    static QString moveLabel(qsizetype selected);
    // The ready section's count, as the button counts: "3" when every ready row is ticked, else "1 of 9
    // ticked".
    static QString readyCountText(const OrganizeModel::Counts& counts);
    // "2 changes from <date> will be reversed, agent history included.", the history named only where a
    // move pointed some.
    static QString undoMessage(const vellumtide::OrganizeRun& run);
    // The run's date in the user's locale, short date and time.
    static QString runDate(const vellumtide::OrganizeRun& run);
    // "Moving 3 of 12 projects…" while a run moves them.
    static QString progressText(qsizetype done, qsizetype total);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* headerCard();
    QWidget* buttonColumn();
    QWidget* settingsRow();
    QWidget* loadingCard();
    QWidget* alreadyInCard();
    void refresh();
    void showHeader();
    void showSections();
    void showAlreadyIn();
    void chooseDestination();
    void addFolder();
    void confirmUndo();
    void openSheet();

    OrganizeModel& m_model;
    OrganizeFolderChooser m_chooser;
    TintedButton* m_move = nullptr;
    QPushButton* m_undo = nullptr;
    QToolButton* m_destination = nullptr;
    SegmentedToggle* m_layoutPicker = nullptr;
    BusyIndicator* m_working = nullptr;
    LineLabel* m_progress = nullptr;
    QPushButton* m_addFolder = nullptr;
    QToolButton* m_refresh = nullptr;
    QWidget* m_loading = nullptr;
    QLabel* m_silentDrives = nullptr;
    SectionCard* m_orphanSection = nullptr;
    SectionCard* m_readySection = nullptr;
    SectionCard* m_attentionSection = nullptr;
    LineLabel* m_orphanCount = nullptr;
    LineLabel* m_readyCount = nullptr;
    LineLabel* m_attentionCount = nullptr;
    QWidget* m_allOrganized = nullptr;
    RowStack* m_alreadyIn = nullptr;
    QPushButton* m_alreadyInHeader = nullptr;
    LineLabel* m_alreadyInTitle = nullptr;
    LineLabel* m_alreadyInCount = nullptr;
    SymbolLabel* m_chevron = nullptr;
    bool m_showOrganized = false;
    QHash<QString, OrphanHistoryRow*> m_orphanRows;
    QHash<QString, OrganizeRow*> m_readyRows;
    QHash<QString, OrganizeRow*> m_attentionRows;
    StateAlert* m_failures;
    StateAlert* m_addFolderError;
};

} // namespace mossgate
