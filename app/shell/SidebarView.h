#pragma once

#include <QWidget>

#include <functional>

class QToolButton;
class QTreeView;

namespace mossgate {

class AppModels;
class LineLabel;
class SegmentedToggle;
class SelectionFooter;
class SidebarModel;

// The left column of the main window: the scanned folder with Rescan and Change folder, the total that can be
// reclaimed and the order of the project list; the navigation list, whose selection is the session's; and the
// selection footer while anything is selected for the Trash.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    // `onPick` lets the user choose another projects folder.
    SidebarView(AppModels& models, std::function<void()> onPick, QWidget* parent = nullptr);

    QTreeView* list() const { return m_list; }
    SidebarModel* model() const { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader(std::function<void()> onPick);
    void buildList();
    void installSectionHeaders();
    void rescan();
    void refreshFolder();
    void refreshTotals();
    void refreshSortMode();
    void showSessionSelection();
    void takeListSelection();
    void showRebuiltProjects();
    void showProjectMenu(const QPoint& position);

    AppModels& m_models;
    SidebarModel* m_model;
    QTreeView* m_list = nullptr;
    SelectionFooter* m_footer = nullptr;
    LineLabel* m_folderName = nullptr;
    LineLabel* m_folderPath = nullptr;
    QToolButton* m_rescan = nullptr;
    LineLabel* m_total = nullptr;
    SegmentedToggle* m_sortModes = nullptr;
    bool m_showingSelection = false;
};

} // namespace mossgate
