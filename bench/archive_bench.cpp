// Archives one folder, into a local folder or to an SSH server, to its final event, and reports how long it
// took, the bytes it moved, the events it sent and the process's peak memory. The original goes to the Trash
// of $HOME, as in the application: bench/archive_compare.sh points HOME at a scratch folder and puts the
// original back after each round.
//
//     archive_bench folder SOURCE DESTINATION
//     archive_bench ssh SOURCE USER HOST BASE

#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/SSHArchiveService.h"

#include <QString>

#include <chrono>
#include <cstdio>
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
        if (std::holds_alternative<ArchiveEvents::Verifying>(event)) tally.verifying = Clock::now();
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
        "       archive_bench ssh SOURCE USER HOST BASE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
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
