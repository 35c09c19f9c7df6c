/*
 * Keeps the sidebar as a tree of nodes into which the session's project tree is merged. Model
 * signals start a single-shot timer through scheduleSync(); when it fires, flush() matches the
 * nodes to the tree, refreshes the stored project facts, announces the page rows and emits
 * synced(). A change of the unsynced filter skips the timer and goes to rebuildProjects(). Each
 * valid index carries a pointer to its node, so rows may be added, sorted or freed only inside the
 * matching model notifications.
 */
#include "shell/SidebarModel.h"

#include "aimodels/AIModelsModel.h"
#include "android/AndroidModel.h"
#include "apps/AppsModel.h"
#include "archive/ArchivesModel.h"
#include "docker/DockerModel.h"
#include "organize/OrganizeModel.h"
#include "overview/OverviewModel.h"
#include "shell/AppModels.h"
#include "shell/ProjectRow.h"
#include "shell/SidebarRow.h"
#include "simulators/SimulatorsModel.h"

#include "widgets/SharedFormatting.h"

#include <QHash>

#include <functional>

#include <algorithm>

namespace mossgate {

namespace {

using Kind = SidebarSelection::Kind;

// Changes of a running scan arrive in bursts; the list follows them at this pace.
constexpr int syncIntervalMs = 120;

} // namespace

// Children are owned through unique_ptr, so a node keeps its address when the vector grows or is
// sorted; `parent`, m_projects and the model indexes rely on that. `row` repeats the position in
// the parent so that an index can be made without a search, and it must be renewed after an
// insertion, removal or sort.
struct SidebarModel::Node {
    RowKind kind = RowKind::section;
    std::optional<SidebarSelection> tag; // pages and projects
    QString title; // sections
    Node* parent = nullptr;
    int row = 0; // position among the parent's children
    std::vector<std::unique_ptr<Node>> children;
    ProjectRow facts; // a project's, as of the last sync

    // For page and project nodes only, since a section has no tag to dereference. A tag without a
    // project id gives the null QUuid.
    QUuid projectID() const { return tag->projectID().value_or(QUuid()); }

    Node& add(std::unique_ptr<Node> child)
    {
        child->parent = this;
        child->row = int(children.size());
        return *children.emplace_back(std::move(child));
    }
    void renumber()
    {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->row = int(i);
    }
    static std::unique_ptr<Node> page(Kind kind)
    {
        auto node = std::make_unique<Node>();
        node->kind = RowKind::page;
        node->tag = SidebarSelection(kind);
        return node;
    }
    static std::unique_ptr<Node> section(const QString& title)
    {
        auto node = std::make_unique<Node>();
        node->title = title;
        return node;
    }
    // Builds the whole subtree with its facts already read, before it is attached, so a new row
    // can be drawn at once without waiting for refreshFacts(). A missing child list counts as an
    // empty one and ends the recursion.
    static std::unique_ptr<Node> project(
        const ProjectNode& tree, const ScanSession& session, const QDateTime& now)
    {
        auto node = std::make_unique<Node>();
        node->kind = RowKind::project;
        node->tag = SidebarSelection::project(tree.id());
        node->facts = ProjectRow::of(session, tree.project, now);
        for (const ProjectNode& child : tree.children.value_or(QList<ProjectNode> {}))
            node->add(project(child, session, now));
        return node;
    }
};

SidebarModel::SidebarModel(AppModels& models, QObject* parent)
    : QAbstractItemModel(parent)
    , m_models(models)
    , m_root(std::make_unique<Node>())
{
    m_root->add(Node::page(Kind::overview));
    m_projects = &m_root->add(Node::section(tr("Projects")));
    Node& workspace = m_root->add(Node::section(tr("Workspace")));
    for (const Kind kind : { Kind::organize, Kind::archived })
        workspace.add(Node::page(kind));
    Node& system = m_root->add(Node::section(tr("System")));
    for (const Kind kind :
        { Kind::globalCaches, Kind::simulators, Kind::docker, Kind::aiModels, Kind::android, Kind::apps })
        system.add(Node::page(kind));

    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(syncIntervalMs);
    connect(&m_syncTimer, &QTimer::timeout, this, &SidebarModel::flush);

    ScanSession& session = models.session();
    for (const auto signal : { &ScanSession::projectsChanged, &ScanSession::itemsByProjectChanged,
             &ScanSession::gitDetailsByProjectChanged, &ScanSession::sizeByItemChanged,
             &ScanSession::sortModeChanged, &ScanSession::globalCachesChanged,
             &ScanSession::cacheSizeByIDChanged })
        connect(&session, signal, this, &SidebarModel::scheduleSync);
    connect(&session, &ScanSession::showOnlyUnsyncedChanged, this, &SidebarModel::rebuildProjects);
    connect(&models.overview(), &OverviewModel::changed, this, &SidebarModel::scheduleSync);
    connect(&models.organize(), &OrganizeModel::changed, this, &SidebarModel::scheduleSync);
    connect(&models.archives(), &ArchivesModel::changed, this, &SidebarModel::scheduleSync);
    connect(&models.simulators(), &SimulatorsModel::changed, this, &SidebarModel::scheduleSync);
    for (FeatureLoader* feature : std::initializer_list<FeatureLoader*> {
             &models.docker(), &models.aiModels(), &models.android(), &models.apps() })
        connect(feature, &FeatureLoader::changed, this, &SidebarModel::scheduleSync);

    syncChildren(*m_projects, session.projectTree());
}

SidebarModel::~SidebarModel() = default;

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const
{
    // An invalid index stands for m_root, which is never handed out as a row, here and in
    // rowCount().
    const Node* node = parent.isValid() ? nodeAt(parent) : m_root.get();
    if (column != 0 || row < 0 || size_t(row) >= node->children.size()) return {};
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeAt(child);
    return node && node->parent != m_root.get() ? indexOf(*node->parent) : QModelIndex();
}

int SidebarModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0) return 0;
    return int((parent.isValid() ? nodeAt(parent) : m_root.get())->children.size());
}

int SidebarModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// Sections answer only with their kind and title. A page row is composed from the feature models
// on each call, while a project row comes from the facts stored when it was built or last
// refreshed.
QVariant SidebarModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeAt(index);
    if (!node) return {};
    if (role == RowKindRole) return QVariant::fromValue(node->kind);
    if (node->kind == RowKind::section) return role == Qt::DisplayRole ? QVariant(node->title) : QVariant();
    if (node->kind == RowKind::page) {
        const SystemRow row = SidebarRow::of(node->tag->kind(), m_models);
        switch (role) {
        case Qt::DisplayRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case BytesRole:
            return row.bytes;
        case SystemRowRole:
            return QVariant::fromValue(row);
        default:
            return {};
        }
    }
    const ProjectRow& row = node->facts;
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    case SubtitleRole:
        return row.gitStatus ? gitStatusLabel(*row.gitStatus, row.stashCount) : QString();
    case BytesRole:
        return row.reclaimableBytes;
    case ProjectRowRole:
        return QVariant::fromValue(row);
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const
{
    const Node* node = nodeAt(index);
    if (!node) return Qt::NoItemFlags;
    return node->kind == RowKind::section ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Searches depth first from the root. Sections and the root have an empty tag, which equals no
// selection, so the search passes through them but never returns them.
QModelIndex SidebarModel::indexOf(const SidebarSelection& selection) const
{
    const std::function<const Node*(const Node&)> find = [&](const Node& node) -> const Node* {
        if (node.tag == selection) return &node;
        for (const auto& child : node.children)
            if (const Node* found = find(*child)) return found;
        return nullptr;
    };
    const Node* found = find(*m_root);
    return found ? indexOf(*found) : QModelIndex();
}

std::optional<SidebarSelection> SidebarModel::selectionAt(const QModelIndex& index) const
{
    const Node* node = nodeAt(index);
    return node ? node->tag : std::nullopt;
}

QModelIndex SidebarModel::projectsSection() const
{
    return indexOf(*m_projects);
}

QList<QModelIndex> SidebarModel::sections() const
{
    QList<QModelIndex> sections;
    for (const auto& child : m_root->children)
        if (child->kind == RowKind::section) sections << indexOf(*child);
    return sections;
}

void SidebarModel::flush()
{
    m_syncTimer.stop();
    syncProjects();
    announcePageRows();
    Q_EMIT synced();
}

void SidebarModel::scheduleSync()
{
    // A running timer is left alone rather than restarted: the first change of a burst sets the
    // time, so changes at 0, 50 and 100 ms are all applied at about 120 ms. Restarting would put
    // the sync off for as long as changes keep coming.
    if (!m_syncTimer.isActive()) m_syncTimer.start();
}

void SidebarModel::syncProjects()
{
    syncChildren(*m_projects, m_models.session().projectTree());
    refreshFacts(*m_projects, QDateTime::currentDateTimeUtc());
}

// Drops every project node and builds new ones, so persistent indexes to the old rows become
// invalid and views lose their expansion there. The pending sync is cancelled because this covers
// its work. An empty list or tree skips its notification, whose last row would otherwise lie below
// the first.
void SidebarModel::rebuildProjects()
{
    m_syncTimer.stop();
    const QModelIndex section = projectsSection();
    if (!m_projects->children.empty()) {
        beginRemoveRows(section, 0, int(m_projects->children.size()) - 1);
        m_projects->children.clear();
        endRemoveRows();
    }
    const QList<ProjectNode> tree = m_models.session().projectTree();
    if (!tree.isEmpty()) {
        beginInsertRows(section, 0, int(tree.size()) - 1);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const ProjectNode& root : tree)
            m_projects->add(Node::project(root, m_models.session(), now));
        endInsertRows();
    }
    announcePageRows();
    Q_EMIT projectsRebuilt();
    Q_EMIT synced();
}

// Brings the children of `parent` to the ids and order of `desired`, row by row: rows that went are removed,
// the rows left are put in the new order in one layout change, new rows are inserted in runs.
void SidebarModel::syncChildren(Node& parent, const QList<ProjectNode>& desired)
{
    const QModelIndex parentIndex = indexOf(parent);
    // Ids are matched within one parent, so a project that moves under another parent is removed
    // here and inserted there as a new node.
    QHash<QUuid, int> wantedAt;
    for (int i = 0; i < desired.size(); ++i)
        wantedAt.insert(desired[i].id(), i);

    auto& children = parent.children;
    // Goes from the back so that removing a run leaves the positions still to be visited
    // unchanged. With A B C D E and only A and D wanted, E goes as run 4 to 4, then B and C as run
    // 1 to 2.
    for (int last = int(children.size()) - 1; last >= 0; --last) {
        if (wantedAt.contains(children[size_t(last)]->projectID())) continue;
        int first = last;
        while (first > 0 && !wantedAt.contains(children[size_t(first - 1)]->projectID()))
            --first;
        beginRemoveRows(parentIndex, first, last);
        children.erase(children.begin() + first, children.begin() + last + 1);
        endRemoveRows();
        last = first;
    }
    parent.renumber();

    const auto byWantedPosition = [&](const auto& a, const auto& b) {
        return wantedAt.value(a->projectID()) < wantedAt.value(b->projectID());
    };
    if (!std::is_sorted(children.begin(), children.end(), byWantedPosition)) {
        Q_EMIT layoutAboutToBeChanged({ QPersistentModelIndex(parentIndex) });
        // The old indexes are taken before the sort, while `row` still holds the old positions;
        // afterwards the same node pointers give the new ones. Passing both lists to
        // changePersistentIndexList() keeps selection and expansion with their projects. Indexes
        // of deeper rows need no entry, since they hold only their own row and node.
        QModelIndexList from;
        for (const auto& child : children)
            from << createIndex(child->row, 0, child.get());
        std::stable_sort(children.begin(), children.end(), byWantedPosition);
        parent.renumber();
        QModelIndexList to;
        for (const QModelIndex& old : from)
            to << createIndex(static_cast<Node*>(old.internalPointer())->row, 0, old.internalPointer());
        changePersistentIndexList(from, to);
        Q_EMIT layoutChanged({ QPersistentModelIndex(parentIndex) });
    }

    // The kept rows are now in the wanted order, so each is either at position i or has new rows
    // due before it. With A D kept and A B C D wanted, A matches at 0, B and C are inserted as
    // rows 1 to 2, and D matches at 3.
    for (int i = 0; i < desired.size();) {
        if (size_t(i) < children.size() && children[size_t(i)]->projectID() == desired[i].id()) {
            syncChildren(*children[size_t(i)], desired[i].children.value_or(QList<ProjectNode> {}));
            ++i;
            continue;
        }
        int end = i;
        while (end < desired.size()
            && (size_t(i) >= children.size() || children[size_t(i)]->projectID() != desired[end].id()))
            ++end;
        beginInsertRows(parentIndex, i, end - 1);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int k = i; k < end; ++k) {
            auto node = Node::project(desired[k], m_models.session(), now);
            node->parent = &parent;
            children.insert(children.begin() + k, std::move(node));
        }
        // Comes before endInsertRows(), because views then ask for indexes, and those are made
        // from `row`.
        parent.renumber();
        endInsertRows();
        i = end;
    }
}

// Reads each project's facts again and announces only the rows whose facts changed, in runs of neighbours.
void SidebarModel::refreshFacts(Node& parent, const QDateTime& now)
{
    const ScanSession& session = m_models.session();
    int runStart = -1; // the first row of the changed rows not yet announced
    // Announces the open run as rows runStart to end - 1. If rows 1, 2 and 4 of five changed, row
    // 3 closes the run 1 to 2, and the call after the loop closes 4 to 4.
    const auto announceRun = [&](int end) {
        if (runStart < 0) return;
        const QModelIndex parentIndex = indexOf(parent);
        Q_EMIT dataChanged(index(runStart, 0, parentIndex), index(end - 1, 0, parentIndex));
        runStart = -1;
    };
    for (const auto& child : parent.children) {
        const std::optional<vellumtide::Project> project = session.project(child->projectID());
        // A project the session no longer finds keeps its last facts, which compare equal and so
        // announce nothing.
        ProjectRow facts = project ? ProjectRow::of(session, *project, now) : child->facts;
        if (facts == child->facts) {
            announceRun(child->row);
        } else {
            child->facts = std::move(facts);
            if (runStart < 0) runStart = child->row;
        }
        refreshFacts(*child, now);
    }
    announceRun(int(parent.children.size()));
}

// Announces the page rows whether or not they changed, since no earlier value is kept to compare
// with. The Projects section is left out: its rows are announced by refreshFacts() or by the
// rebuild.
void SidebarModel::announcePageRows()
{
    for (const auto& top : m_root->children) {
        if (top->kind == RowKind::page)
            Q_EMIT dataChanged(indexOf(*top), indexOf(*top));
        else if (top.get() != m_projects && !top->children.empty())
            Q_EMIT dataChanged(
                index(0, 0, indexOf(*top)), index(int(top->children.size()) - 1, 0, indexOf(*top)));
    }
}

QModelIndex SidebarModel::indexOf(const Node& node) const
{
    if (&node == m_root.get()) return {};
    return createIndex(node.row, 0, const_cast<Node*>(&node));
}

// The pointer is good only while its node exists, so an index kept across a removal must be a
// QPersistentModelIndex.
SidebarModel::Node* SidebarModel::nodeAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

} // namespace mossgate
