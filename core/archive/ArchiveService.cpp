#include "archive/ArchiveService.h"

#include "archive/ArchiveTask.h"
#include "archive/CopyVerification.h"
#include "archive/FolderCopy.h"
#include "archive/FolderWalk.h"
#include "archive/StagedFolder.h"
#include "base/CancellationError.h"
#include "base/Error.h"
#include "git/CanonicalURL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <filesystem>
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

// The folder that received a rename is written to disk too, so the copy keeps its name after a crash.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

class Transfer {
public:
    Transfer(const ArchiveEventSink& emit, std::stop_token stop, const TransferSeams& seams, bool isArchive)
        : m_emit(emit)
        , m_stop(stop)
        , m_seams(seams)
        , m_isArchive(isArchive)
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
            measured = measure(source, m_stop, m_seams.opener);
        } catch (const Error& e) {
            return failed(QStringLiteral("Cannot measure source: ") + e.message());
        }
        if (copy(source, measured)) finish(source, measured);
    }

private:
    bool copy(const QString& source, const FolderMeasure& measured)
    {
        try {
            m_staged = StagedFolder::create(m_newFolder);
            m_stagedIdentity = FileIdentity::of(m_staged);
        } catch (const Error& e) {
            failed(e.message());
            return false;
        }
        try {
            FolderCopy::copyTree(source, m_staged, measured.bytes, m_emit, m_stop, m_seams.opener);
            FolderCopy::syncFileSystem(m_staged);
            return true;
        } catch (const CancellationError&) {
            failed(QStringLiteral("Cancelled") + discardPartialCopy());
        } catch (const Error& e) {
            failed(e.message() + discardPartialCopy());
        }
        return false;
    }

    void finish(const QString& source, const FolderMeasure& measured)
    {
        m_emit(ArchiveEvents::Verifying {});
        CopyVerification::Outcome checked;
        try {
            checked = CopyVerification::compare(source, m_staged, m_seams.opener);
        } catch (const Error& e) {
            return failed(QStringLiteral("Verification failed: ") + e.message() + discardPartialCopy());
        }
        if (!checked.matches)
            return failed(
                QStringLiteral("Verification failed: copy has %1 files / %2 bytes, source has %3 / %4. ")
                    .arg(checked.copy.files)
                    .arg(checked.copy.bytes)
                    .arg(measured.files)
                    .arg(measured.bytes)
                + untouchedNote() + discardPartialCopy());
        // The last moment a cancellation can still leave everything as it was.
        if (m_stop.stop_requested()) return failed(QStringLiteral("Cancelled") + discardPartialCopy());
        if (const int code = StagedFolder::place(m_staged, m_newFolder)) {
            const QString reason = code == EEXIST ? m_newFolder + QStringLiteral(" already exists")
                                                  : FolderWalk::describeError(code);
            return failed(reason + discardPartialCopy());
        }
        syncFolder(m_destination);
        if (m_isArchive && !trashOriginal()) return;
        m_emit(ArchiveEvents::Finished { m_newFolder });
    }

    bool trashOriginal()
    {
        const TrashOutcome outcome
            = TrashService::trash({ m_original }, QFileInfo(m_original.url).path(), {}, m_seams.trash);
        if (outcome.failures.isEmpty()) return true;
        failed(QStringLiteral("Copy verified at %1, but the original could not be moved to the Trash: %2")
                   .arg(m_newFolder, outcome.failures.first().message));
        return false;
    }

    QString untouchedNote() const
    {
        return m_isArchive ? QStringLiteral("Original left untouched.")
                           : QStringLiteral("The archived copy is untouched.");
    }

    QString discardPartialCopy() const
    {
        const TrashService::Item staged { m_staged, m_stagedIdentity };
        if (!TrashService::trash({ staged }, m_destination, {}, m_seams.trash).trashed.isEmpty()) return {};
        return QStringLiteral(" A partial copy was left at %1; delete it manually.").arg(m_staged);
    }

    void failed(const QString& message) const { m_emit(ArchiveEvents::Failed { message }); }

    const ArchiveEventSink& m_emit;
    std::stop_token m_stop;
    const TransferSeams& m_seams;
    bool m_isArchive;
    QString m_destination;
    QString m_newFolder;
    QString m_staged;
    std::optional<FileIdentity> m_stagedIdentity; // of the folder this run made
    TrashService::Item m_original; // the folder measured and copied: only it may go to the Trash
};

} // namespace

std::shared_ptr<ArchiveTask> transfer(const QString& source, const QString& into, bool isArchive,
    ArchiveEventSink sink, const TransferSeams& seams)
{
    return ArchiveTask::start(std::move(sink),
        [source, into, isArchive, seams](const ArchiveEventSink& emit, std::stop_token stop) {
            Transfer(emit, stop, seams, isArchive).run(source, into);
        });
}

std::shared_ptr<ArchiveRun> archive(const QString& folder, const QString& destination, ArchiveEventSink sink)
{
    return transfer(folder, destination, true, std::move(sink));
}

std::shared_ptr<ArchiveRun> restore(const QString& folder, const QString& destination, ArchiveEventSink sink)
{
    return transfer(folder, destination, false, std::move(sink));
}

FolderMeasure measure(const QString& folder, std::stop_token stop, const DirectoryOpener& opener)
{
    FolderMeasure measured;
    FolderWalk::walk(folder, opener, stop, [&](const WalkItem& item) { measured.count(item); });
    return measured;
}

qint64 topLevelCount(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists()) return -1;
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
}

} // namespace vellumtide::ArchiveService
