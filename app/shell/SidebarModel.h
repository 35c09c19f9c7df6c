#pragma once

#include "cleanup/ProjectNode.h"
#include "cleanup/SidebarSelection.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace mossgate {

class AppModels;

// The sidebar's navigation list as an item model: the overview row, then the sections "Projects" (the
// session's project tree), "Workspace" and "System". Page rows read their models when they are drawn; a
// project row's facts (git state, marks, figure) are read from the session at each sync and kept beside the
// row, so a repaint asks the session nothing and a sync announces only the rows whose facts changed. A scan's
// stream of changes is gathered and applied at most once per short interval, row by row (inserted, moved,
// removed, changed), so a large scan never rebuilds the list; only a switch of the unsynced filter builds the
// project rows anew.
class SidebarModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class RowKind { page, section, project };
    enum Role {
        RowKindRole = Qt::UserRole + 1, // RowKind
        SubtitleRole, // a page's subtitle; a project's git state text
        BytesRole, // the byte figure, 0 for none
        SystemRowRole, // SystemRow of a page row
        ProjectRowRole, // ProjectRow of a project row
    };

    explicit SidebarModel(AppModels& models, QObject* parent = nullptr);
    ~SidebarModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row tagged with `selection`; invalid when there is none (a project not in the tree).
    QModelIndex indexOf(const SidebarSelection& selection) const;
    std::optional<SidebarSelection> selectionAt(const QModelIndex& index) const;
    QModelIndex projectsSection() const;
    QList<QModelIndex> sections() const;

    // Applies the pending changes of the project tree now rather than at the next interval.
    void flush();
    // Asks for a sync at the next interval (synced() follows), for figures that change with the session.
    void scheduleSync();

Q_SIGNALS:
    // Pending changes were applied; figures read from the models may have changed.
    void synced();
    // The project rows were built anew (the filter changed): views collapse and scroll to the top.
    void projectsRebuilt();

private:
    struct Node;

    void syncProjects();
    void rebuildProjects();
    void syncChildren(Node& parent, const QList<ProjectNode>& desired);
    void refreshFacts(Node& parent, const QDateTime& now);
    void announcePageRows();
    QModelIndex indexOf(const Node& node) const;
    Node* nodeAt(const QModelIndex& index) const;

    AppModels& m_models;
    std::unique_ptr<Node> m_root;
    Node* m_projects = nullptr;
    QTimer m_syncTimer;
};

} // namespace mossgate
