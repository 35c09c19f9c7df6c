#include "archive/ArchiveService.h"

#include "archive/ArchiveCompletion.h"
#include "archive/ArchiveProof.h"
#include "archive/ArchiveTask.h"
#include "archive/ArchivedModes.h"
#include "archive/CopiesInProgress.h"
#include "archive/CopyListing.h"
#include "archive/CopyVerification.h"
#include "archive/DriveDemands.h"
#include "archive/FolderCopy.h"
#include "archive/FolderWalk.h"
#include "archive/KeptModes.h"
#include "archive/StagedFolder.h"
#include "base/ByteCountFormatter.h"
#include "base/CancellationError.h"
#include "base/ErrnoText.h"
#include "base/Error.h"
#include "base/StoredFile.h"
#include "git/CanonicalURL.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vellumtide::ArchiveService {

namespace {

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool occupied(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Why a restore refuses the archive at `path`: it is a link, whose target was never archived.
std::optional<QString> linkRefusal(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(withoutTrailingSlashes(path));
    struct stat info { };
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(encoded.constData(), target.data(), size_t(target.size()));
    target.truncate(std::max<ssize_t>(length, 0));
    return ArchivedModes::linkInPlace(path, target) + QStringLiteral(" The archived copy is untouched.");
}

bool liesWithin(const QString& path, const QString& folder)
{
    const QString resolved = withoutTrailingSlashes(canonicalURL(path));
    return resolved == folder || resolved.startsWith(folder + u'/');
}

class Transfer {
public:
    Transfer(const ArchiveEventSink& emit, std::stop_token stop, const ArchiveTask::Commit& commit,
        const TransferSeams& seams, bool isArchive, const std::optional<KeptBeside>& recorded,
        const QUuid& restoring)
        : m_emit(emit)
        , m_stop(stop)
        , m_commit(commit)
        , m_seams(seams)
        , m_isArchive(isArchive)
        , m_recorded(recorded)
        , m_restoring(restoring)
        , m_drive { seams.setMode }
    {
    }

    void run(const QString& given, const QString& into)
    {
        // A restore takes the archive's own folder, never what a link in its place leads to.
        if (!m_isArchive)
            if (const std::optional<QString> refused = linkRefusal(given)) return failed(*refused);
        const QString source = QFileInfo(given).canonicalFilePath();
        if (source.isEmpty()) return failed(QStringLiteral("Source no longer exists"));
        m_original = TrashService::itemAt(source, TrashService::Claim::project);
        m_destination = withoutTrailingSlashes(into);
        m_newFolder = m_destination + u'/' + QFileInfo(source).fileName();
        // A copy an earlier run of this archive left under the name, unrecorded, is finished or taken
        // back first, as the next start would, so that it never blocks the retry.
        if (m_isArchive && occupied(m_newFolder)) m_seams.copies.settle(m_newFolder, {}, {}, m_stop);
        if (occupied(m_newFolder)) return failed(ArchiveCompletion::nameTaken(m_newFolder));
        // A list left beside an earlier copy of that name would be taken for this copy's.
        if (m_isArchive && occupied(KeptModes::pathFor(m_newFolder)))
            return failed(KeptModes::pathFor(m_newFolder) + QStringLiteral(" already exists"));
        if (liesWithin(m_destination, source))
            return failed(QStringLiteral("Cannot copy a folder into itself: %1 lies inside %2")
                              .arg(m_destination, source));
        FolderMeasure measured;
        try {
            measured = measure(source, m_stop, m_seams.opener, {}, &m_demands);
        } catch (const Error& e) {
            return failed(QStringLiteral("Cannot measure source: ") + e.message());
        }
        if (!m_isArchive && !findArchivedModes(source)) return;
        std::error_code error;
        std::filesystem::create_directories(QFile::encodeName(m_destination).toStdString(), error);
        if (error)
            return failed(
                QStringLiteral("Cannot create destination: ") + QString::fromStdString(error.message()));
        if (copy(source, measured)) finish(source, measured);
    }

private:
    // The hidden copy is recorded before it is made, so that a run cut short at any later moment
    // leaves nothing that the next start does not find.
    bool copy(const QString& source, const FolderMeasure& measured)
    {
        m_staged = StagedFolder::pathFor(m_newFolder);
        try {
            m_hold = m_seams.copies.add({ m_staged, {}, {} },
                m_isArchive ? CopiesInProgress::Run::archive : CopiesInProgress::Run::restore);
        } catch (const Error& e) {
            failed(e.message());
            return false;
        }
        try {
            DriveDemands::createStaged(m_staged, QFileInfo(m_newFolder).fileName(), m_seams.copies);
            m_drive = DestinationDrive::probe(m_staged, m_seams.setMode);
            if (const std::optional<QString> refused = m_demands.refusalOn(m_staged, m_drive))
                throw Error(*refused);
            m_restoredDrive = m_drive;
            // A restore sets none of the modes the archive shows while it copies, so that what is copied
            // stays its owner's alone until it gets the modes its record vouches for.
            if (!m_isArchive) {
                m_drive.setMode = [](const char*, mode_t) { return 0; };
                m_drive.keepsModes = false;
            }
            // What an archive proves, and what a restore holds against its record, is told item by item.
            const bool listed = m_isArchive || m_archived.proof;
            m_sourceDigest = FolderCopy::copyTree(source, m_staged, measured.bytes, m_emit, m_stop,
                m_seams.opener, m_drive, listed ? CopyDigest::Detail::Items : CopyDigest::Detail::Sum);
            return true;
        } catch (const CancellationError&) {
            failed(QStringLiteral("Cancelled.") + discardPartialCopy());
        } catch (const Error& e) {
            failed(asSentence(e.message()) + u' ' + untouchedNote() + discardPartialCopy());
        }
        return false;
    }

    void finish(const QString& source, const FolderMeasure& measured)
    {
        // The copy is read back while the file system writes it to disk. Both take what the file system
        // holds of the copy (the read-back cannot bypass it), and the copy is proved only once both have
        // ended without an error, so their order changes nothing but the time they take together.
        auto written = std::async(std::launch::async, [this] {
            return m_seams.syncCopy ? m_seams.syncCopy(m_staged) : FolderCopy::syncFileSystem(m_staged);
        });
        if (m_seams.beforeVerifying) m_seams.beforeVerifying(m_staged);
        CopyVerification::Outcome checked;
        FolderMeasure sourceNow;
        try {
            checked = CopyVerification::check(
                m_sourceDigest, source, m_staged, m_drive, measured.bytes, m_emit, m_stop, m_seams.opener);
            // What changed in the original after it was read would go to the Trash with it.
            sourceNow = measure(source, m_stop, m_seams.opener, m_drive);
        } catch (const CancellationError&) {
            return failed(QStringLiteral("Cancelled.") + discardPartialCopy());
        } catch (const Error& e) {
            return failed(QStringLiteral("Verification failed: ") + asSentence(e.message()) + u' '
                + untouchedNote() + keptCopy());
        }
        // What the disk refused may be only part of the copy; the rest is the user's to look at.
        if (const int code = written.get())
            return failed(QStringLiteral("Cannot write the copy to disk: %1. ").arg(errnoText(code))
                + untouchedNote() + keptCopy());
        if (checked.difference || checked.copy != sourceNow)
            return failed(mismatch(checked, sourceNow) + untouchedNote() + keptCopy());
        CopyListing proved;
        try {
            keepModes(source, measured);
            proved = CopyListing::of(m_staged, m_stop);
        } catch (const CancellationError&) {
            return failed(QStringLiteral("Cancelled.") + discardPartialCopy());
        } catch (const Error& e) {
            return failed(asSentence(e.message()) + u' ' + untouchedNote() + discardPartialCopy());
        }
        reached("proved");
        // The last moment a cancellation can still leave everything as it was; from here on the run
        // goes to its end, so that what it did is told.
        if (!m_commit()) return failed(QStringLiteral("Cancelled.") + discardPartialCopy());
        if (const std::optional<QString> failure = recordPlacement())
            return failed(*failure + u' ' + untouchedNote() + discardPartialCopy());
        reached("placing recorded");
        if (const int code = placeStaged(m_staged, m_newFolder)) {
            if (code == EEXIST)
                return failed(
                    asSentence(m_newFolder + QStringLiteral(" already exists")) + discardPartialCopy());
            // The system's words alone ("Input/output error") would name nothing.
            return failed(QStringLiteral("Cannot name the copy %1: %2. ").arg(m_newFolder, errnoText(code))
                + untouchedNote() + discardPartialCopy());
        }
        reached("copy placed");
        // From here every failure names the copy under its name, and the record of its placement is
        // let go once it is said.
        if (const std::optional<QString> failure = placeList()) return failedPlaced(*failure);
        reached("list placed");
        // The copy must keep its name after a crash before anything may rely on it.
        const int unsynced
            = m_seams.syncFolder ? m_seams.syncFolder(m_destination) : StoredFile::syncFolder(m_destination);
        if (unsynced != 0)
            return failedPlaced(QStringLiteral("Could not confirm that the copy at %1 reached the disk: %2. ")
                                    .arg(m_newFolder, errnoText(unsynced))
                + untouchedNote());
        reached("synced");
        // A file system may lose what a folder holds when it renames it: the copy must hold under its
        // name what was proved under the hidden one, or nothing may rely on it.
        if (const std::optional<QString> changed = proved.lookAt(m_newFolder, m_stop))
            return failedPlaced(*changed + u' ' + untouchedNote()
                + QStringLiteral(" The copy stays there for you to look at."));
        reached("looked at");
        if (m_isArchive)
            if (const std::optional<ArchiveCompletion::Failure> failure = ArchiveCompletion::recordAndTrash(
                    m_seams.record, m_keptBeside, m_original, m_newFolder, m_seams.trash))
                return failure->recorded ? failedPlaced(failure->message) : failed(failure->message);
        reached("trashed");
        if (m_restoring.isNull()) {
            m_seams.copies.remove({ m_staged, {}, {} });
        } else {
            // The archive list says the project is back before the copy is forgotten; where it can't be
            // saved now, the next start marks it.
            try {
                m_seams.copies.restored({ m_staged, {}, {} });
            } catch (const Error&) {
            }
            reached("restored");
        }
        m_emit(finishedEvent(measured));
    }

    void reached(const char* step) const
    {
        if (m_seams.afterStep) m_seams.afterStep(step);
    }

    // Writes down, before the copy takes its name, what it takes and what goes with it, so that the
    // next start finishes a placement cut short or takes it back whole. A failure in words.
    std::optional<QString> recordPlacement() const
    {
        struct stat staged { };
        if (::lstat(QFile::encodeName(m_staged).constData(), &staged) != 0)
            return QStringLiteral("Cannot look at the copy at %1: %2.").arg(m_staged, errnoText(errno));
        const QString list = m_hiddenList.isEmpty() ? QString() : KeptModes::pathFor(m_newFolder);
        try {
            m_seams.copies.placing({ m_staged, {}, {} },
                CopiesInProgress::Placement { m_newFolder, m_hiddenList, list,
                    m_isArchive ? m_original.url : QString(), qint64(staged.st_dev), qint64(staged.st_ino),
                    m_restoring.isNull() ? QString()
                                         : m_restoring.toString(QUuid::WithoutBraces).toUpper() });
        } catch (const Error& e) {
            return asSentence(e.message());
        }
        return std::nullopt;
    }

    // A failure once the copy bears its name, which the message names: nothing is left for the next
    // start to finish.
    void failedPlaced(const QString& message) const
    {
        m_seams.copies.remove({ m_staged, {}, {} });
        failed(message);
    }

    // A restore takes the permissions and links its archive's record vouches for (ArchivedModes), and
    // finds what it gives the copy before the first byte is copied, so that whatever it refuses leaves
    // nothing behind: the archive's listing (names, kinds, sizes, permissions, links) must be what the
    // archive proved before a file of it is read.
    bool findArchivedModes(const QString& source)
    {
        const QString list = KeptModes::pathFor(source);
        try {
            m_archived = ArchivedModes::fromRecord(
                m_recorded, list, besideArchive(list), [&list](const std::optional<KeptBeside::List>& bound) {
                    return KeptModes::read(list, bound);
                });
            const CopyDigest listed = CopyDigest::listingOf(source, m_stop, m_seams.opener);
            if (const std::optional<QString> difference
                = m_archived.differenceFrom(listed, { .links = true, .content = false, .modes = true }))
                throw Error(*difference);
            m_given = m_archived.given(KeptModes::of(listed));
            return true;
        } catch (const CancellationError&) {
            failed(QStringLiteral("Cancelled."));
        } catch (const Error& e) {
            failed(asSentence(e.message()) + u' ' + untouchedNote());
        }
        return false;
    }

    static ArchivedModes::Beside besideArchive(const QString& list)
    {
        struct stat info { };
        if (::lstat(QFile::encodeName(list).constData(), &info) != 0)
            return errno == ENOENT ? ArchivedModes::Beside::nothing : ArchivedModes::Beside::other;
        if (S_ISDIR(info.st_mode)) return ArchivedModes::Beside::folder;
        return S_ISREG(info.st_mode) ? ArchivedModes::Beside::file : ArchivedModes::Beside::other;
    }

    // An archive on a drive that cannot keep permissions or links writes them to a list beside the
    // copy, read back before the original may go, and has its record keep what it proved of every
    // item; a restore holds what it read against that, then puts the permissions and links back onto
    // its copy and proves them. Throws Error in words.
    void keepModes(const QString& source, const FolderMeasure& measured)
    {
        if (!m_isArchive) {
            if (const std::optional<QString> difference = m_archived.differenceFrom(
                    m_sourceDigest, { .links = m_restoredDrive.keepsLinks, .content = true, .modes = true }))
                throw Error(*difference);
            if (const std::optional<QString> command
                = m_archived.unvouchedCommand(m_staged, m_given.modes, m_stop))
                throw Error(*command);
            return m_given.modes.putBack(m_staged, m_restoredDrive, m_stop);
        }
        m_keptBeside = { !m_drive.keepsModes, m_drive.keepsLinks ? 0 : measured.links };
        std::optional<KeptModes> list;
        if (m_keptBeside.any()) {
            m_hiddenList = StagedFolder::pathFor(KeptModes::pathFor(m_newFolder));
            m_listHold = m_seams.copies.add({ m_hiddenList, {}, {} });
            list = KeptModes::ofCopy(source, m_sourceDigest, m_drive, m_stop, m_seams.opener);
            list->write(m_hiddenList);
            // The record keeps what tells this list from any other a drive might hold under its name.
            m_keptBeside.list = list->identity();
        }
        m_keptBeside.proof = ArchiveProof::of(m_sourceDigest, list ? &*list : nullptr);
    }

    // The list takes its name once the copy has; a failure leaves the copy under its name for the user.
    std::optional<QString> placeList()
    {
        if (m_hiddenList.isEmpty()) return std::nullopt;
        const QString list = KeptModes::pathFor(m_newFolder);
        const int code = placeStaged(m_hiddenList, list);
        if (code == 0) return std::nullopt;
        CopiesInProgress::removeLocal(m_hiddenList);
        return QStringLiteral("Cannot name the list of permissions and links %1: %2. The copy is at %3. ")
                   .arg(list,
                       code == EEXIST ? QStringLiteral("something else has that name") : errnoText(code),
                       m_newFolder)
            + untouchedNote();
    }

    int placeStaged(const QString& staged, const QString& finalPath) const
    {
        return m_seams.place ? m_seams.place(staged, finalPath) : StagedFolder::place(staged, finalPath);
    }

    ArchiveEvents::Finished finishedEvent(const FolderMeasure& measured) const
    {
        ArchiveEvents::Finished finished = m_isArchive
            ? ArchiveEvents::Finished { .destinationDescription = m_newFolder,
                  .permissionsKept = m_drive.keepsModes,
                  .linksLeftOut = m_drive.keepsLinks ? 0 : measured.links,
                  .keptBeside = m_keptBeside.any(),
                  .specialModesLeftOut = ArchivedModes::specialBitsIn(m_keptBeside.proof->modes()) }
            : m_given.finished(m_newFolder, m_restoredDrive);
        finished.hardLinksSplit = !m_drive.keepsHardLinks && m_demands.hasHardLinks();
        return finished;
    }

    // The counts when they differ, as they say most; else the first item that differs.
    static QString mismatch(const CopyVerification::Outcome& checked, const FolderMeasure& source)
    {
        if (checked.copy.files != source.files || checked.copy.bytes != source.bytes)
            return QStringLiteral("Verification failed: copy has %1 files / %2 bytes, source has %3 / %4. ")
                .arg(checked.copy.files)
                .arg(checked.copy.bytes)
                .arg(source.files)
                .arg(source.bytes);
        if (checked.difference)
            return QStringLiteral("Verification failed: ") + asSentence(*checked.difference) + u' ';
        return QStringLiteral("Verification failed: the original changed while it was being copied. ");
    }

    QString untouchedNote() const
    {
        return m_isArchive ? QStringLiteral("Original left untouched.")
                           : QStringLiteral("The archived copy is untouched.");
    }

    // A copy that does not prove whole stays for the user to look at; the next start leaves it alone.
    QString keptCopy() const
    {
        m_seams.copies.remove({ m_staged, {}, {} });
        return QStringLiteral(" The copy was kept at %1 for you to look at.").arg(m_staged);
    }

    // The copy is the program's own and the original is whole, so it is removed, not trashed: the
    // Trash of a full volume would free nothing.
    QString discardPartialCopy() const
    {
        const qint64 bytes = CopiesInProgress::sizeOf(m_staged);
        const std::optional<QString> failure = CopiesInProgress::removeLocal(m_staged);
        // A list that stays is still recorded, on its own or with its copy's placement.
        if (m_hiddenList.isEmpty() || !CopiesInProgress::removeLocal(m_hiddenList)) {
            m_seams.copies.remove({ m_staged, {}, {} });
            if (!m_hiddenList.isEmpty()) m_seams.copies.remove({ m_hiddenList, {}, {} });
        }
        if (!failure) return {};
        return QStringLiteral(" A partial copy was left at %1 (%2); delete it manually.")
            .arg(m_staged, ByteCountFormatter::string(bytes));
    }

    void failed(const QString& message) const { m_emit(ArchiveEvents::Failed { asSentence(message) }); }

    const ArchiveEventSink& m_emit;
    std::stop_token m_stop;
    const ArchiveTask::Commit& m_commit;
    const TransferSeams& m_seams;
    bool m_isArchive;
    std::optional<KeptBeside> m_recorded; // what a restored archive's record says its list keeps
    QUuid m_restoring; // the record a restore gives back, where it names one
    DriveDemands m_demands; // what the copy asks of the destination's names
    DestinationDrive m_drive; // what the copy keeps: the destination's, without modes where they are not real
    DestinationDrive m_restoredDrive; // what the destination keeps, as it showed before the copy
    ArchivedModes m_archived; // what a restore's record vouches for
    ArchivedModes::Given m_given; // what a restore gives its copy
    KeptBeside m_keptBeside; // what an archive's list beside its copy keeps
    QString m_hiddenList; // that list under its hidden name, until it is placed
    CopiesInProgress::Hold m_listHold;
    QString m_destination;
    QString m_newFolder;
    QString m_staged;
    CopyDigest m_sourceDigest;
    TrashService::Item m_original; // the folder measured and copied: only it may go to the Trash
    CopiesInProgress::Hold m_hold; // held until the run has ended
};

} // namespace

std::shared_ptr<ArchiveTask> transfer(const QString& source, const QString& into, bool isArchive,
    ArchiveEventSink sink, const TransferSeams& seams, const std::optional<KeptBeside>& recorded,
    const QUuid& restoring)
{
    return ArchiveTask::start(std::move(sink),
        [source, into, isArchive, seams, recorded, restoring](
            const ArchiveEventSink& emit, std::stop_token stop, const ArchiveTask::Commit& commit) {
            Transfer(emit, stop, commit, seams, isArchive, recorded, restoring).run(source, into);
        });
}

std::shared_ptr<ArchiveRun> archive(
    const QString& folder, const QString& destination, ArchiveEventSink sink, RecordArchive record)
{
    TransferSeams seams;
    seams.record = std::move(record);
    return transfer(folder, destination, true, std::move(sink), seams);
}

std::shared_ptr<ArchiveRun> restore(const QString& folder, const QString& destination, ArchiveEventSink sink,
    const std::optional<KeptBeside>& recorded, const QUuid& record)
{
    return transfer(folder, destination, false, std::move(sink), {}, recorded, record);
}

FolderMeasure measure(const QString& folder, std::stop_token stop, const DirectoryOpener& opener,
    const DestinationDrive& drive, DriveDemands* demands)
{
    FolderMeasure measured;
    FolderWalk::walk(
        folder, opener, stop,
        [&](const WalkItem& item) {
            measured.count(item, drive);
            if (demands) demands->enter(item);
        },
        [&](const WalkItem& item) {
            if (demands) demands->leave(item);
        });
    return measured;
}

} // namespace vellumtide::ArchiveService
