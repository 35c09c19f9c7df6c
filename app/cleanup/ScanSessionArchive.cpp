#include "cleanup/ScanSession.h"

#include "cleanup/ScanSessionPaths.h"
#include "services/ToastCenter.h"
#include "widgets/BlockingCall.h"
#include "widgets/NextTurn.h"

#include "archive/DefaultArchiveFolder.h"
#include "base/PlatformWords.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>

namespace mossgate {

using namespace vellumtide;

namespace {
using namespace std::chrono_literals;

constexpr auto kMountPollInterval = 500ms;
constexpr int kMountPolls = 40;
// Lets the progress sheet close before the toast or the alert appears.
constexpr auto kPauseBeforeOutcome = 350ms;
constexpr size_t kArchiveEventsPerTurn = 1024;

// The address as it may be shown: never with its password.
QString shownAddress(const QString& smbURL)
{
    const QUrl url(smbURL, QUrl::TolerantMode);
    if (url.isValid()) return url.toDisplayString(QUrl::RemovePassword);
    static const QRegularExpression password(QStringLiteral("(://[^/@:]*):[^/@]*@"));
    return QString(smbURL).replace(password, QStringLiteral("\\1@"));
}

// A share name ends up as a folder name: nothing that could name another folder.
bool isUsableShareName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
        && !name.contains(QChar::Null);
}

// An smb:// address with a host, handed to the platform as it is, and its share's name.
std::optional<std::pair<QUrl, QString>> checkedShare(const SavedDestination& destination)
{
    const std::optional<QString> name = destination.shareName();
    const QUrl url(destination.smbURL, QUrl::StrictMode);
    if (!name || !isUsableShareName(*name) || !url.isValid() || url.scheme() != u"smb"
        || url.host().isEmpty())
        return std::nullopt;
    return std::pair { url, *name };
}

// The project as its copy will be named: the real folder the transfer copies.
Project archivedProject(const Project& project)
{
    Project archived = project;
    archived.url = archivedFolder(sessionpaths::pathOf(project.url));
    archived.name = QFileInfo(archived.url).fileName();
    return archived;
}

ArchiveProgress startingProgress(const Project& project, const QString& currentPath)
{
    return ArchiveProgress { project.id, project.name, 0, 0, currentPath, false };
}
} // namespace

// ---- Starting a run ----------------------------------------------------------------------------

void ScanSession::archive(const Project& project, const SavedDestination& toShare)
{
    if (m_archiveProgress) return;
    const std::optional<std::pair<QUrl, QString>> share = checkedShare(toShare);
    if (!share) {
        setArchiveErrorMessage(QStringLiteral("Invalid SMB URL: ") + shownAddress(toShare.smbURL));
        return;
    }
    const auto& [url, shareName] = *share;
    auto wait
        = std::make_shared<MountWait>(MountWait { project, url, shareName, shownAddress(toShare.smbURL) });
    m_mountWait = wait;
    if (const std::optional<QString> mounted = m_dependencies.shareMounter->mountedFolder(url, shareName)) {
        assign(
            m_archiveProgress, std::optional(startingProgress(project, QString())), Field::archiveProgress);
        archiveInto(wait, *mounted);
        return;
    }
    assign(m_archiveProgress,
        std::optional(startingProgress(project, QStringLiteral("Connecting to %1…").arg(wait->shownAddress))),
        Field::archiveProgress);
    m_dependencies.shareMounter->requestMount(url);
    waitForMount(wait);
}

// Looks for the share now and after each of 40 half-second pauses: the connection gets about 20 s.
void ScanSession::waitForMount(const std::shared_ptr<MountWait>& wait)
{
    if (wait != m_mountWait) return; // cancelled
    const std::optional<QString> mounted
        = m_dependencies.shareMounter->mountedFolder(wait->share, wait->shareName);
    if (mounted || wait->attempts == kMountPolls) {
        endMountWait(wait, mounted);
        return;
    }
    ++wait->attempts;
    m_dependencies.delay(kMountPollInterval, this, [this, wait] { waitForMount(wait); });
}

void ScanSession::endMountWait(
    const std::shared_ptr<MountWait>& wait, const std::optional<QString>& mountedFolder)
{
    if (mountedFolder) {
        archiveInto(wait, *mountedFolder);
        return;
    }
    m_mountWait.reset();
    assign(m_archiveProgress, {}, Field::archiveProgress);
    setArchiveErrorMessage(
        QStringLiteral("Could not mount %1. Connect to it once in %2 (%3) so %4 saves the login.")
            .arg(wait->shownAddress, PlatformWords::fileManager(), PlatformWords::serverAddressShortcut(),
                PlatformWords::operatingSystem()));
}

// Choosing the folder looks inside the share, which may stop answering at any moment: the look runs on a
// worker, and the wait (and its progress) holds until it answers or the user cancels.
void ScanSession::archiveInto(const std::shared_ptr<MountWait>& wait, const QString& mountedFolder)
{
    QFuture<QString> look
        = QtConcurrent::run([mountedFolder] { return defaultArchiveFolder(mountedFolder); });
    applyOnNextTurn(look, this, [this, wait](const QString& folder) {
        if (wait != m_mountWait) return; // cancelled
        m_mountWait.reset();
        assign(m_archiveProgress, {}, Field::archiveProgress);
        archiveToFolder(wait->project, folder);
    });
}

void ScanSession::archiveToFolder(const Project& project, const QString& toFolder)
{
    if (m_archiveProgress) return;
    const QString copy = toFolder + u'/' + archivedProject(project).name;
    ArchiveStream events
        = [start = m_dependencies.startArchive, folder = project.url, toFolder](ArchiveEventSink sink,
              RecordArchive record) { return start(folder, toFolder, std::move(sink), std::move(record)); };
    trackArchive(project, std::move(events), ArchiveLocations::Folder { copy });
}

void ScanSession::archiveToServer(const Project& project, const SavedDestination& toServer)
{
    if (m_archiveProgress) return;
    const ArchiveLocations::Ssh location { toServer.user, toServer.host, toServer.remotePath };
    ArchiveStream events
        = [start = m_dependencies.startServerArchive, folder = project.url, location](ArchiveEventSink sink,
              RecordArchive record) { return start(folder, location, std::move(sink), std::move(record)); };
    trackArchive(project, std::move(events), location);
}

void ScanSession::trackArchive(const Project& project, ArchiveStream events, const ArchiveLocation& location)
{
    if (m_archiveProgress) return;
    assign(m_archiveProgress, std::optional(startingProgress(project, QString())), Field::archiveProgress);
    m_archive = std::make_unique<ActiveArchive>(
        ActiveArchive { project, archivedProject(project), location, nullptr, nullptr, {}, {}, {} });
    m_archive->inbox
        = std::make_shared<ArchiveInbox>(this, [this](ArchiveInbox* inbox) { takeArchiveEvents(inbox); });
    // What the list beside the copy keeps is set on the run's thread before the main thread makes the
    // record, while that thread waits; the record is then written on the run's thread.
    auto kept = std::make_shared<KeptBeside>();
    auto writeDown = std::make_shared<std::function<void()>>();
    const std::function<void()> record
        = blockingCall(this, [this, archived = m_archive->archived, location, kept, writeDown] {
              if (m_recordArchive) *writeDown = m_recordArchive(archived, location, *kept);
          });
    m_archive->run = events([inbox = m_archive->inbox](const ArchiveEvent& event) { inbox->post(event); },
        [record, kept, writeDown](const KeptBeside& beside) {
            *kept = beside;
            record();
            if (*writeDown) (*writeDown)();
        });
}

// ---- Consuming a run ---------------------------------------------------------------------------

// Each event is announced on its own, so that the sheet passes through every stage (copying, then
// verifying) even when they arrive together; an archive reports a few events, not thousands.
void ScanSession::takeArchiveEvents(ArchiveInbox* inbox)
{
    for (const ArchiveEvent& event : inbox->take(kArchiveEventsPerTurn)) {
        if (!m_archive || m_archive->inbox.get() != inbox) return; // cancelled
        ChangeBatch batch(*this);
        applyArchiveEvent(event);
        const bool ended = std::holds_alternative<ArchiveEvents::Finished>(event)
            || std::holds_alternative<ArchiveEvents::Failed>(event);
        if (ended) endArchiveRun(false);
    }
}

void ScanSession::applyArchiveEvent(const ArchiveEvent& event)
{
    const Project& project = m_archive->project;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ArchiveEvents::Progress>) {
                if (!m_archiveProgress) return;
                m_archiveProgress->copiedBytes = e.copiedBytes;
                m_archiveProgress->totalBytes = e.totalBytes;
                m_archiveProgress->currentPath = e.currentPath;
                changed(Field::archiveProgress);
            } else if constexpr (std::is_same_v<E, ArchiveEvents::Verifying>) {
                if (!m_archiveProgress) return;
                m_archiveProgress->verify(e.checkedBytes, e.totalBytes);
                changed(Field::archiveProgress);
            } else if constexpr (std::is_same_v<E, ArchiveEvents::Failed>) {
                m_archive->failureMessage
                    = QStringLiteral("Archiving %1 failed: %2").arg(project.name, e.message);
            } else if constexpr (std::is_same_v<E, ArchiveEvents::Finished>) {
                if (m_onArchived) m_onArchived(m_archive->archived, m_archive->location);
                forget(project);
                m_archive->successMessage = QStringLiteral("Archived %1 to %2. The original is in the Trash.")
                                                .arg(project.name, e.destinationDescription);
                // What the drive did not keep changes how the user treats the copy: said whole, until read.
                if (const QString note = notKeptNote(e).trimmed(); !note.isEmpty())
                    m_archive->notice = QStringLiteral("%1, archived to %2: %3")
                                            .arg(project.name, e.destinationDescription, note);
            }
        },
        event);
}

void ScanSession::cancelArchive()
{
    if (m_mountWait) {
        // Nothing was started yet; a share that mounts later is left alone.
        m_mountWait.reset();
        assign(m_archiveProgress, {}, Field::archiveProgress);
    } else if (m_archive && m_archive->run->cancel()) {
        endArchiveRun(true);
    }
}

void ScanSession::endArchiveRun(bool cancelled)
{
    m_archive->inbox->close();
    const std::optional<QString> success = m_archive->successMessage;
    const std::optional<QString> failure = m_archive->failureMessage;
    const QString notice = m_archive->notice;
    m_archive.reset();
    assign(m_archiveProgress, {}, Field::archiveProgress);
    auto report = [this, success, failure, notice] {
        if (success) m_toasts.post(*success, ToastCenter::Toast::Style::info);
        m_toasts.postNotice(notice);
        if (failure) setArchiveErrorMessage(failure);
    };
    if (cancelled)
        report();
    else
        m_dependencies.delay(kPauseBeforeOutcome, this, report);
}

// ---- Removing an archived project --------------------------------------------------------------

void ScanSession::forget(const Project& project)
{
    ChangeBatch batch(*this);
    const QString folder = sessionpaths::pathOf(project.url);
    QSet<QUuid> gone;
    for (const Project& candidate : m_projects)
        if (candidate.id == project.id
            || sessionpaths::liesInside(sessionpaths::pathOf(candidate.url), folder))
            gone.insert(candidate.id);
    removeProjects(gone);
}

} // namespace mossgate
