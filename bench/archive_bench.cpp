// Archives one folder, into a local folder or to an SSH server, to its final event, and reports how long it
// took, the bytes it moved, the events it sent and the process's peak memory. The original goes to the Trash
// of $HOME, as in the application: bench/archive_compare.sh points HOME at a scratch folder and puts the
// original back after each round. `hash` times what hashing adds to a folder archive: SHA-256 over the
// bytes of every file of FOLDER on one thread (what the copy adds to the bytes it reads anyway, the data
// being in the cache, as it is for the copy) and the check's own read-back of the tree. `precheck` times
// what a restore reads and compares before it copies a byte: the listing of an archive of ITEMS items (made
// in a scratch folder: folders of 1,000 small files each) held against what its record proved, and what
// the restore gives the copy worked out from it.
//
//     archive_bench folder SOURCE DESTINATION
//     archive_bench ssh SOURCE USER HOST BASE
//     archive_bench hash FOLDER
//     archive_bench precheck ITEMS

#include "archive/ArchiveProof.h"
#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/ArchivedModes.h"
#include "archive/CopyDigest.h"
#include "archive/FolderCopy.h"
#include "archive/SSHArchiveService.h"
#include "archive/Sha256.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/resource.h>

using namespace vellumtide;

namespace {

using Clock = std::chrono::steady_clock;

struct Tally {
    std::mutex mutex;
    Clock::time_point verifying; // when the copy was complete and written to disk
    long long events = 0;
    long long bytes = 0;
    QString outcome;
    bool succeeded = false;
};

ArchiveEventSink sinkInto(Tally& tally)
{
    return [&tally](const ArchiveEvent& event) {
        const std::lock_guard lock(tally.mutex);
        ++tally.events;
        if (const auto* progress = std::get_if<ArchiveEvents::Progress>(&event))
            tally.bytes = std::max(tally.bytes, progress->copiedBytes);
        if (std::holds_alternative<ArchiveEvents::Verifying>(event)
            && tally.verifying == Clock::time_point {})
            tally.verifying = Clock::now();
        if (const auto* finished = std::get_if<ArchiveEvents::Finished>(&event)) {
            tally.outcome = finished->destinationDescription;
            tally.succeeded = true;
        }
        if (const auto* failed = std::get_if<ArchiveEvents::Failed>(&event)) tally.outcome = failed->message;
    };
}

int usage()
{
    std::fprintf(stderr,
        "usage: archive_bench folder SOURCE DESTINATION\n"
        "       archive_bench ssh SOURCE USER HOST BASE\n"
        "       archive_bench hash FOLDER\n"
        "       archive_bench precheck ITEMS\n");
    return 2;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What hashing adds to the copy, which hashes the bytes it reads for the copy anyway: the time SHA-256
// takes over every file below `folder` on one thread, each file read into memory first (untimed).
double hashingSeconds(const QString& folder)
{
    Sha256 sha;
    const auto buffer = std::make_unique_for_overwrite<char[]>(FolderCopy::copyBufferSize);
    Clock::duration spent {};
    FolderWalk::walk(folder, {}, {}, [&](const WalkItem& item) {
        if (!S_ISREG(item.info.st_mode)) return;
        QFile file(QFile::decodeName(item.path));
        if (!file.open(QIODevice::ReadOnly)) return;
        for (qint64 count; (count = file.read(buffer.get(), qint64(FolderCopy::copyBufferSize))) > 0;) {
            const auto start = Clock::now();
            sha.add(buffer.get(), size_t(count));
            spent += Clock::now() - start;
        }
        const auto start = Clock::now();
        sha.result();
        spent += Clock::now() - start;
    });
    return std::chrono::duration<double>(spent).count();
}

int timeHashing(const QString& folder)
{
    CopyDigest::ofTree(folder, {}); // brings the tree into the cache, as the copy finds it
    const double whileCopying = hashingSeconds(folder);
    const auto check = Clock::now();
    CopyDigest::ofTree(folder, {});
    std::printf("hashing %.2f s on one thread (while copying), %.2f s to check the copy\n", whileCopying,
        secondsSince(check));
    return 0;
}

// An archive of `items` items below `root`: folders of 1,000 files of a few bytes each.
bool makeArchiveOf(const QString& root, long long items)
{
    constexpr long long perFolder = 1000;
    for (long long made = 0; made < items;) {
        const QString folder = root + QStringLiteral("/folder-%1").arg(made / perFolder);
        if (!QDir().mkpath(folder)) return false;
        ++made;
        for (long long file = 0; file < perFolder - 1 && made < items; ++file, ++made) {
            QFile out(folder + QStringLiteral("/file-%1.txt").arg(file));
            if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::number(made)) <= 0) return false;
        }
    }
    return true;
}

int timePrecheck(long long items)
{
    QTemporaryDir scratch;
    const QString archive = scratch.filePath(QStringLiteral("archive"));
    if (!scratch.isValid() || !makeArchiveOf(archive, items)) {
        std::fprintf(stderr, "cannot make the archive in %s\n", qPrintable(scratch.path()));
        return 1;
    }
    // What the archive proved, as its record keeps it.
    const ArchivedModes archived { {}, true, 0,
        ArchiveProof::of(CopyDigest::ofTree(archive, {}, {}, {}, CopyDigest::Detail::Items)) };
    const auto started = Clock::now();
    const CopyDigest listed = CopyDigest::listingOf(archive, {});
    const double listing = secondsSince(started);
    const std::optional<QString> difference
        = archived.differenceFrom(listed, { .links = true, .content = false, .modes = true });
    const ArchivedModes::Given given = archived.given(KeptModes::of(listed));
    const double seconds = secondsSince(started);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "pre-check of %lld items in %.3f s (listing %.3f s, comparison %.3f s; %lld items given), peak "
        "RSS %.1f MB: %s\n",
        (long long)listed.items().size(), seconds, listing, seconds - listing, (long long)given.modes.size(),
        usage.ru_maxrss / 1024.0, difference ? qPrintable(*difference) : "the listing is what was proved");
    return difference ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "hash") == 0) return timeHashing(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "precheck") == 0) return timePrecheck(std::atoll(argv[2]));
    const bool folder = argc == 4 && std::strcmp(argv[1], "folder") == 0;
    const bool ssh = argc == 6 && std::strcmp(argv[1], "ssh") == 0;
    if (!folder && !ssh) return usage();
    const QString source = QString::fromLocal8Bit(argv[2]);

    Tally tally;
    const auto started = Clock::now();
    const std::shared_ptr<ArchiveTask> run = folder
        ? ArchiveService::transfer(source, QString::fromLocal8Bit(argv[3]), true, sinkInto(tally))
        : SSHArchiveService::archive(source, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
            QString::fromLocal8Bit(argv[5]), sinkInto(tally));
    run->wait();
    const auto ended = Clock::now();
    const double seconds = std::chrono::duration<double>(ended - started).count();

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const std::lock_guard lock(tally.mutex);
    const double checking = std::chrono::duration<double>(ended - tally.verifying).count();
    std::printf(
        "%s in %.2f s (%.2f s after the copy), %lld bytes (%.1f MB/s), %lld events, peak RSS %.1f MB: %s\n",
        tally.succeeded ? "archived" : "FAILED", seconds, checking, tally.bytes, tally.bytes / seconds / 1e6,
        tally.events, usage.ru_maxrss / 1024.0, tally.outcome.toLocal8Bit().constData());
    return tally.succeeded ? 0 : 1;
}
