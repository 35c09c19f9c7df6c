#include "archive/ArchiveService.h"

#include "archive/ArchiveCompletion.h"
#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"
#include "archive/CopyVerification.h"
#include "archive/DriveDemands.h"
#include "archive/FolderCopy.h"
#include "archive/FolderWalk.h"
#include "archive/StagedFolder.h"
#include "base/ByteCountFormatter.h"
#include "base/CancellationError.h"
#include "base/ErrnoText.h"
#include "base/Error.h"
#include "base/StoredFile.h"
#include "git/CanonicalURL.h"

#include <QFile>
#include <QFileInfo>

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

bool liesWithin(const QString& path, const QString& folder)
{
    const QString resolved = withoutTrailingSlashes(canonicalURL(path));
    return resolved == folder || resolved.startsWith(folder + u'/');
}

class Transfer {
public:
    Transfer(const ArchiveEventSink& emit, std::stop_token stop, const ArchiveTask::Commit& commit,
        const TransferSeams& seams, bool isArchive)
        : m_emit(emit)
        , m_stop(stop)
        , m_commit(commit)
        , m_seams(seams)
        , m_isArchive(isArchive)
        , m_drive { seams.setMode }
    {
    }

    void run(const QString& given, const QString& into)
    {
        const QString source = QFileInfo(given).canonicalFilePath();
        if (source.isEmpty()) return failed(QStringLiteral("Source no longer exists"));
        m_original = TrashService::itemAt(source);
        m_destination = withoutTrailingSlashes(into);
        m_newFolder = m_destination + u'/' + QFileInfo(source).fileName();
        if (occupied(m_newFolder)) return failed(m_newFolder + QStringLiteral(" already exists"));
        if (liesWithin(m_destination, source))
            return failed(QStringLiteral("Cannot copy a folder into itself: %1 lies inside %2")
                              .arg(m_destination, source));
        std::error_code error;
        std::filesystem::create_directories(QFile::encodeName(m_destination).toStdString(), error);
        if (error)
            return failed(
                QStringLiteral("Cannot create destination: ") + QString::fromStdString(error.message()));
        FolderMeasure measured;
        try {
            measured = measure(source, m_stop, m_seams.opener, {}, &m_demands);
        } catch (const Error& e) {
            return failed(QStringLiteral("Cannot measure source: ") + e.message());
        }
        if (copy(source, measured)) finish(source, measured);
    }

private:
    // The hidden copy is recorded before it is made, so that a run cut short at any later moment
    // leaves nothing that the next start does not find.
    bool copy(const QString& source, const FolderMeasure& measured)
    {
        m_staged = StagedFolder::pathFor(m_newFolder);
        try {
            m_hold = m_seams.copies.add({ m_staged, {}, {} });
        } catch (const Error& e) {
            failed(e.message());
            return false;
        }
        try {
            StagedFolder::create(m_staged);
            m_drive = DestinationDrive::probe(m_staged, m_seams.setMode);
            if (const std::optional<QString> refused = m_demands.refusalOn(m_staged, m_drive))
                throw Error(*refused);
            m_sourceDigest = FolderCopy::copyTree(
                source, m_staged, measured.bytes, m_emit, m_stop, m_seams.opener, m_drive);
            return true;
        } catch (const CancellationError&) {
            failed(QStringLiteral("Cancelled.") + discardPartialCopy());
        } catch (const Error& e) {
            failed(asSentence(e.message()) + discardPartialCopy());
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
        // The last moment a cancellation can still leave everything as it was; from here on the run
        // goes to its end, so that what it did is told.
        if (!m_commit()) return failed(QStringLiteral("Cancelled.") + discardPartialCopy());
        if (const int code = StagedFolder::place(m_staged, m_newFolder)) {
            const QString reason
                = code == EEXIST ? m_newFolder + QStringLiteral(" already exists") : errnoText(code);
            return failed(asSentence(reason) + discardPartialCopy());
        }
        m_seams.copies.remove({ m_staged, {}, {} });
        // The copy must keep its name after a crash before anything may rely on it.
        const int unsynced
            = m_seams.syncFolder ? m_seams.syncFolder(m_destination) : StoredFile::syncFolder(m_destination);
        if (unsynced != 0)
            return failed(QStringLiteral("Could not confirm that the copy at %1 reached the disk: %2. ")
                              .arg(m_newFolder, errnoText(unsynced))
                + untouchedNote());
        if (m_isArchive)
            if (const std::optional<QString> failure
                = ArchiveCompletion::recordAndTrash(m_seams.record, m_original, m_newFolder, m_seams.trash))
                return failed(*failure);
        m_emit(ArchiveEvents::Finished {
            m_newFolder, m_drive.keepsModes, m_drive.keepsLinks ? 0 : measured.links });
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
        m_seams.copies.remove({ m_staged, {}, {} });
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
    DestinationDrive m_drive; // what the destination keeps, as it showed before the copy
    DriveDemands m_demands; // what the copy asks of the destination's names
    QString m_destination;
    QString m_newFolder;
    QString m_staged;
    CopyDigest m_sourceDigest;
    TrashService::Item m_original; // the folder measured and copied: only it may go to the Trash
    CopiesInProgress::Hold m_hold; // held until the run has ended
};

} // namespace

std::shared_ptr<ArchiveTask> transfer(const QString& source, const QString& into, bool isArchive,
    ArchiveEventSink sink, const TransferSeams& seams)
{
    return ArchiveTask::start(std::move(sink),
        [source, into, isArchive, seams](
            const ArchiveEventSink& emit, std::stop_token stop, const ArchiveTask::Commit& commit) {
            Transfer(emit, stop, commit, seams, isArchive).run(source, into);
        });
}

std::shared_ptr<ArchiveRun> archive(
    const QString& folder, const QString& destination, ArchiveEventSink sink, RecordArchive record)
{
    TransferSeams seams;
    seams.record = std::move(record);
    return transfer(folder, destination, true, std::move(sink), seams);
}

std::shared_ptr<ArchiveRun> restore(const QString& folder, const QString& destination, ArchiveEventSink sink)
{
    return transfer(folder, destination, false, std::move(sink));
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
