/*
 * Runs a scan and turns its events into the state that the pages read. startScan clears the last
 * results, opens an inbox and starts the engine with a sink that posts into it; takeScanEvents
 * drains the inbox in portions and apply writes each event into the fields. A changed field is
 * signalled at once or, inside a ChangeBatch, when the outermost batch ends. m_scan marks a scan
 * still being consumed: endScanTask drops it on completion or cancelling, and events from any
 * other inbox are ignored. A selected project crosses from one scan to the next as a path.
 */
#include "cleanup/ScanSession.h"

#include "cleanup/ScanSessionPaths.h"

#include "archive/ArchivesModel.h"

#include "services/HomeDirectory.h"
#include "services/ToastCenter.h"

#include "agents/AgentHistoryIndex.h"
#include "git/CanonicalURL.h"
#include "scan/HomeMap.h"
#include "scan/ScanOptions.h"

namespace mossgate {

using namespace vellumtide;
using sessionpaths::parentFolder;

namespace {
// Events applied per turn of the event loop; more wait for the next turn, so input and painting
// interleave with a scan that reports faster than the session applies.
constexpr size_t kScanEventsPerTurn = 4096;
} // namespace

ScanSession::ScanSession(ToastCenter& toasts, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_toasts(toasts)
    , m_dependencies(std::move(dependencies))
    , m_freed(new FreedFigures([this] { return freedInputs(); }, this))
{
    // Figures a worker counted change what every page shows of the sizes and the selection.
    connect(m_freed, &FreedFigures::arrived, this, [this] {
        // Calls announce and not changed, since changed would invalidate the very figures that
        // have just arrived.
        for (const Field field : { Field::sizeByItem, Field::selectedItemIDs, Field::cacheSizeByID })
            announce(field);
    });
}

ScanSession::~ScanSession()
{
    // Each inbox is closed before its run is cancelled, as the run may still be reporting from its
    // own thread. Going through cancelScan() would emit signals from a session being destroyed. A
    // future handed out by rescanAndWait ends as cancelled when its unfinished promise goes with
    // m_scan.
    if (m_scan) {
        m_scan->inbox->close();
        m_scan->run->cancel();
    }
    if (m_archive) {
        m_archive->inbox->close();
        m_archive->run->cancel();
    }
}

// ---- Change announcements ----------------------------------------------------------------------

ScanSession::ChangeBatch::ChangeBatch(ScanSession& session)
    : m_session(session)
{
    ++m_session.m_batchDepth;
}

ScanSession::ChangeBatch::~ChangeBatch()
{
    // Batches nest: when startScan runs inside another batch, its own end takes the depth from 2
    // to 1 and announces nothing; the outer one reaches 0 and announces for both.
    if (--m_session.m_batchDepth > 0) return;
    // The set is emptied before the first signal goes out. A slot may change the session again,
    // and with the depth at 0 that change is announced on its own instead of altering the set
    // being walked.
    const auto pending = std::exchange(m_session.m_pendingAnnouncements, {});
    for (size_t field = 0; field < pending.size(); ++field)
        if (pending.test(field)) m_session.announce(static_cast<Field>(field));
}

void ScanSession::changed(Field field)
{
    // The freed figures are invalidated at once, even inside a batch whose signals wait, so that a
    // read before the batch ends does not get figures from before the change. A further field that
    // feeds freedInputs() has to be listed here too.
    switch (field) {
    case Field::projects:
    case Field::itemsByProject:
    case Field::sizeByItem:
    case Field::selectedItemIDs:
    case Field::globalCaches:
    case Field::cacheSizeByID:
    case Field::selectedCacheIDs:
        m_freed->invalidate();
        break;
    default:
        break;
    }
    if (m_batchDepth > 0)
        m_pendingAnnouncements.set(static_cast<size_t>(field));
    else
        announce(field);
}

void ScanSession::announce(Field field)
{
    // A switch rather than a table of member-function pointers: -Wswitch names a field left out.
    switch (field) {
    case Field::rootURL:
        Q_EMIT rootURLChanged();
        return;
    case Field::isScanning:
        Q_EMIT isScanningChanged();
        return;
    case Field::currentPath:
        Q_EMIT currentPathChanged();
        return;
    case Field::projects:
        Q_EMIT projectsChanged();
        return;
    case Field::itemsByProject:
        Q_EMIT itemsByProjectChanged();
        return;
    case Field::gitDetailsByProject:
        Q_EMIT gitDetailsByProjectChanged();
        return;
    case Field::sizeByItem:
        Q_EMIT sizeByItemChanged();
        return;
    case Field::selectedItemIDs:
        Q_EMIT selectedItemIDsChanged();
        return;
    case Field::selection:
        Q_EMIT selectionChanged();
        return;
    case Field::globalCaches:
        Q_EMIT globalCachesChanged();
        return;
    case Field::cacheSizeByID:
        Q_EMIT cacheSizeByIDChanged();
        return;
    case Field::selectedCacheIDs:
        Q_EMIT selectedCacheIDsChanged();
        return;
    case Field::isCacheScanning:
        Q_EMIT isCacheScanningChanged();
        return;
    case Field::trashFailures:
        Q_EMIT trashFailuresChanged();
        return;
    case Field::isTrashing:
        Q_EMIT isTrashingChanged();
        return;
    case Field::sortMode:
        Q_EMIT sortModeChanged();
        return;
    case Field::showOnlyUnsynced:
        Q_EMIT showOnlyUnsyncedChanged();
        return;
    case Field::archiveProgress:
        Q_EMIT archiveProgressChanged();
        return;
    case Field::archiveErrorMessage:
        Q_EMIT archiveErrorMessageChanged();
        return;
    case Field::pendingSelectionPath:
        Q_EMIT pendingSelectionPathChanged();
        return;
    case Field::nextSelectionPath:
        Q_EMIT nextSelectionPathChanged();
        return;
    // Not a signal but the size of the pending set. It is named here because a default branch
    // would silence the warning about a field left out.
    case Field::count:
        return;
    }
}

// ---- Plain setters -----------------------------------------------------------------------------

void ScanSession::setSelection(const std::optional<SidebarSelection>& selection)
{
    assign(m_selection, selection, Field::selection);
}

void ScanSession::setNextSelectionPath(const std::optional<QString>& path)
{
    assign(m_nextSelectionPath, path, Field::nextSelectionPath);
}

void ScanSession::setSortMode(ProjectSortMode mode)
{
    assign(m_sortMode, mode, Field::sortMode);
}

void ScanSession::setShowOnlyUnsynced(bool only)
{
    assign(m_showOnlyUnsynced, only, Field::showOnlyUnsynced);
}

void ScanSession::clearTrashFailures()
{
    assign(m_trashFailures, {}, Field::trashFailures);
}

void ScanSession::setArchiveErrorMessage(const std::optional<QString>& message)
{
    assign(m_archiveErrorMessage, message, Field::archiveErrorMessage);
}

void ScanSession::setRecordArchive(RecordCallback callback)
{
    m_recordArchive = std::move(callback);
}

void ScanSession::setOnArchived(ArchivedCallback callback)
{
    m_onArchived = std::move(callback);
}

// ---- Scan lifecycle ----------------------------------------------------------------------------

void ScanSession::startScan(const QString& url)
{
    ChangeBatch batch(*this);
    // Finishes the future of a scan being replaced and leaves m_scan empty. isScanning then goes
    // from true to false and back to true further down, which the batch turns into a single
    // signal.
    cancelScan();
    // Worked out before m_rootURL is assigned: rescanAndWait passes that very string as url, so
    // url must not be relied on as the old value afterwards.
    const QString root = sessionpaths::pathOf(canonicalURL(url));
    assign(m_rootURL, std::optional(root), Field::rootURL);
    assign(m_itemsByProject, {}, Field::itemsByProject);
    assign(m_gitDetailsByProject, {}, Field::gitDetailsByProject);
    assign(m_sizeByItem, {}, Field::sizeByItem);
    m_linkedByItem.clear();
    assign(m_selectedItemIDs, {}, Field::selectedItemIDs);
    // Has to come before forgetFacts(), because it looks up the selected project's path among the
    // projects of the last scan.
    carrySelectionOver();
    assign(m_projects, {}, Field::projects);
    forgetFacts();
    assign(m_trashFailures, {}, Field::trashFailures);
    assign(m_isScanning, true, Field::isScanning);
    checkDoorHolders();
    assign(m_currentPath, root, Field::currentPath);

    // The inbox exists before the engine starts, since the engine may report at once.
    m_scan = std::make_unique<ActiveScan>();
    // The sink shares ownership of the inbox and does not reach it through m_scan, so an engine
    // that still reports after the scan was given up posts to an object that exists.
    m_scan->inbox = std::make_shared<ScanInbox>(this, [this](ScanInbox* inbox) { takeScanEvents(inbox); });
    m_scan->consumed.start();
    m_scan->run = m_dependencies.startScan(
        root, optionsFor(root), [inbox = m_scan->inbox](const ScanEvent& event) { inbox->post(event); });
}

// Ids are new in every scan, so a selected project survives only as its path.
void ScanSession::carrySelectionOver()
{
    // A path set for the next scan wins over the selected project. With neither, a path still
    // pending stays: when a second scan starts before the first has found the awaited project, the
    // selection is already empty and the second scan goes on waiting for the same path.
    const std::optional<QUuid> selectedID = selectedProjectID();
    if (m_nextSelectionPath) {
        assign(m_pendingSelectionPath, std::exchange(m_nextSelectionPath, std::nullopt),
            Field::pendingSelectionPath);
        // std::exchange has emptied the field without assign, so its change is announced by hand.
        changed(Field::nextSelectionPath);
        if (selectedID) setSelection(std::nullopt);
    } else if (selectedID) {
        const std::optional<Project> selected = project(*selectedID);
        assign(m_pendingSelectionPath, selected ? std::optional(selected->url) : std::nullopt,
            Field::pendingSelectionPath);
        setSelection(std::nullopt);
    }
    // Nothing is shown and nothing awaited, as in the very first scan or when the selected id is
    // no longer known: the overview fills the gap.
    if (!m_selection && !m_pendingSelectionPath)
        setSelection(SidebarSelection(SidebarSelection::Kind::overview));
}

ScanEngine::OptionsSource ScanSession::optionsFor(const QString& root)
{
    return [root, home = resolvedHomeDirectory(), environment = QProcessEnvironment::systemEnvironment()] {
        return ScanOptions::of(root, HomeMap::current(home, environment));
    };
}

void ScanSession::cancelScan()
{
    if (m_scan) {
        m_scan->run->cancel();
        endScanTask();
    }
    // Also reached when no scan runs, where assign finds the value unchanged and stays silent. The
    // current path and a pending selection path keep their values.
    assign(m_isScanning, false, Field::isScanning);
}

void ScanSession::endScanTask()
{
    // Needs a live m_scan. The promise is finished before it is destroyed, since QPromise cancels
    // the future of an unfinished one; whoever waits therefore sees a cancelled or replaced scan
    // end normally.
    m_scan->inbox->close();
    m_scan->consumed.finish();
    m_scan.reset();
}

QFuture<void> ScanSession::rescanAndWait()
{
    if (m_rootURL) startScan(*m_rootURL);
    // m_scan is tested again even after startScan: its signals go out before it returns, and a
    // slot may have cancelled the new scan by then.
    if (m_scan) return m_scan->consumed.future();
    return QtFuture::makeReadyFuture();
}

void ScanSession::takeScanEvents(ScanInbox* inbox)
{
    ChangeBatch batch(*this);
    // With 10,000 events already waiting, three turns apply 4,096, 4,096 and 1,808 of them.
    for (const ScanEvent& event : inbox->take(kScanEventsPerTurn)) {
        if (!m_scan || m_scan->inbox.get() != inbox)
            return; // a replaced or cancelled scan changes nothing more
        apply(event);
        // Done after apply, so the results are in place when the future finishes, though the batch
        // still holds back their signals. With m_scan gone, the test above drops whatever follows
        // in this portion.
        if (std::holds_alternative<ScanEvents::ScanCompleted>(event)) endScanTask();
    }
}

namespace {
// "The drive at ~/Code/stick did not answer, so the projects on it are not listed. Rescan once it is back."
std::optional<QString> silentDrivesNotice(const QStringList& drives)
{
    if (drives.isEmpty()) return std::nullopt;
    QStringList shown;
    for (const QString& drive : drives)
        shown << abbreviatedPath(drive);
    if (shown.size() == 1)
        return QStringLiteral(
            "The drive at %1 did not answer, so the projects on it are not listed. Rescan once "
            "it is back.")
            .arg(shown.first());
    return QStringLiteral(
        "The drives at %1 did not answer, so the projects on them are not listed. Rescan once "
        "they are back.")
        .arg(shown.join(QStringLiteral(", ")));
}
} // namespace

void ScanSession::apply(const ScanEvent& event)
{
    // The chain has no final else: a new event type compiles without a branch here and is silently
    // ignored.
    std::visit(
        [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ScanEvents::Progress>) {
                assign(m_currentPath, e.currentPath, Field::currentPath);
            } else if constexpr (std::is_same_v<E, ScanEvents::ProjectDiscovered>) {
                discover(e.project);
                // An absent pending path equals no url. While a path is pending, other projects do
                // not take an empty selection; without one, the first project found does.
                if (m_pendingSelectionPath == e.project.url) {
                    setSelection(SidebarSelection::project(e.project.id));
                    assign(m_pendingSelectionPath, {}, Field::pendingSelectionPath);
                } else if (!m_selection && !m_pendingSelectionPath) {
                    setSelection(SidebarSelection::project(e.project.id));
                }
            } else if constexpr (std::is_same_v<E, ScanEvents::GitStatusUpdated>) {
                m_gitDetailsByProject.insert(e.projectID, e.details);
                // The hash was changed in place, so this announces even when the new details equal
                // the old ones.
                changed(Field::gitDetailsByProject);
                indexRemote(e.projectID);
            } else if constexpr (std::is_same_v<E, ScanEvents::ItemsClassified>) {
                classify(e.projectID, e.items);
                // Takes the list that classify stored and not e.items, because classify leaves out
                // items that go with another project's item; those must not be ticked.
                autoSelect(m_itemsByProject.value(e.projectID), e.projectID);
            } else if constexpr (std::is_same_v<E, ScanEvents::SizeUpdated>) {
                measure(e.itemID, { e.bytes, e.linked });
            } else if constexpr (std::is_same_v<E, ScanEvents::ScanCompleted>) {
                // It changes what the user should do (the list lacks what lies there): a notice, not a toast.
                if (const std::optional<QString> note = silentDrivesNotice(e.silentDrives);
                    note && !m_toasts.notices().contains(*note))
                    m_toasts.postNotice(*note);
                assign(m_isScanning, false, Field::isScanning);
                assign(m_currentPath, {}, Field::currentPath);
                // The scan ended without finding the awaited path, for instance because the folder
                // was moved. Waiting stops, and a selection made in the meantime is kept.
                if (m_pendingSelectionPath) {
                    assign(m_pendingSelectionPath, {}, Field::pendingSelectionPath);
                    if (!m_selection) selectFirstProjectOrNothing();
                }
            }
        },
        event);
}

// Pre-ticks the safe items, unless the project has uncommitted changes; what the door refused is not safe
// any more. Never unticks.
void ScanSession::autoSelect(const QList<CleanableItem>& items, const QUuid& projectID)
{
    // A project whose git details have not arrived passes like one without changes, so the dirty
    // test only works if its git status is applied before its items.
    const auto details = m_gitDetailsByProject.constFind(projectID);
    if (details != m_gitDetailsByProject.cend() && details->status.isDirty()) return;
    for (const CleanableItem& item : items)
        if (confidence(item) == CleanConfidence::safe) tick(item);
}

// Takes the first project in discovery order, which need not be the top one in the sorted sidebar.
void ScanSession::selectFirstProjectOrNothing()
{
    if (m_projects.isEmpty())
        setSelection(std::nullopt);
    else
        setSelection(SidebarSelection::project(m_projects.constFirst().id));
}

// ---- Lookups -----------------------------------------------------------------------------------

std::optional<QUuid> ScanSession::selectedProjectID() const
{
    return m_selection ? m_selection->projectID() : std::nullopt;
}

std::optional<QUuid> ScanSession::projectAt(const QString& url) const
{
    // The lookup is by exact string, so the keys of m_projectAtPath have to be in the form that
    // pathOf gives.
    const auto found = m_projectAtPath.constFind(sessionpaths::pathOf(url));
    if (found == m_projectAtPath.cend()) return std::nullopt;
    return *found;
}

std::optional<Project> ScanSession::project(const QUuid& id) const
{
    const auto found = m_projectByID.constFind(id);
    if (found == m_projectByID.cend()) return std::nullopt;
    return *found;
}

std::optional<QString> ScanSession::agentParentFolder(const Project& project) const
{
    const QString parent = parentFolder(project.url);
    // The account's own home, not the --home override: sessions started there belong to no project.
    if (parent == QDir::cleanPath(QDir::homePath()) || !m_rootURL) return std::nullopt;
    // With ~/Code scanned, ~/Code/app has the root itself as parent and gets nothing, while
    // ~/Code/acme/api gets ~/Code/acme.
    if (!sessionpaths::liesInside(parent, QDir::cleanPath(*m_rootURL))) return std::nullopt;
    // The count includes the project itself when it is listed: with one sibling it is 2 and the
    // folder is returned, with two siblings it is 3 and the folder is turned down. Only direct
    // children count, not projects nested deeper.
    const auto siblings = std::count_if(m_projects.cbegin(), m_projects.cend(),
        [&parent](const Project& other) { return parentFolder(other.url) == parent; });
    if (siblings >= 3) return std::nullopt;
    return parent;
}

} // namespace mossgate
