// Runs one whole scan of a folder, sizes included, to its ScanCompleted, and reports how long it took, how
// soon the first items came, how many times git was started per repository and how much memory the process
// needed at its peak. bench/compare.sh runs it beside du and gdu. With --items it then prints each item's
// last answer (path, confidence, note), sorted, so that two builds' answers on one tree can be compared.
//
//     scan_bench DIR [--items]

#include "git/GitClient.h"
#include "scan/ScanEngine.h"
#include "scan/ScanOptions.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstdio>
#include <optional>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

// Touched only by the scan's serialised sink, read after wait().
struct Tally {
    long long projects = 0;
    QSet<QString> repositories;
    long long itemsEvents = 0;
    long long items = 0;
    long long sizes = 0;
    long long bytes = 0;
    std::optional<Clock::time_point> firstGitState; // about when the walk ended
    std::optional<Clock::time_point> firstItems;
    QMap<QString, QString> answers; // by item path
};

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

int main(int argc, char** argv)
{
    const bool listItems = argc == 3 && qstrcmp(argv[2], "--items") == 0;
    if (argc != 2 && !listItems) {
        std::fprintf(stderr, "usage: scan_bench DIR [--items]\n");
        return 2;
    }
    Tally tally;
    const Clock::time_point start = Clock::now();
    const auto run = vellumtide::ScanEngine::scan(QString::fromLocal8Bit(argv[1]),
        vellumtide::ScanOptions::defaults(), [&tally, listItems](const vellumtide::ScanEvent& event) {
            using namespace vellumtide::ScanEvents;
            if (const auto* discovered = std::get_if<ProjectDiscovered>(&event)) {
                ++tally.projects;
                if (discovered->project.gitRepoURL)
                    tally.repositories.insert(*discovered->project.gitRepoURL);
            } else if (std::holds_alternative<GitStatusUpdated>(event)) {
                if (!tally.firstGitState) tally.firstGitState = Clock::now();
            } else if (const auto* classified = std::get_if<ItemsClassified>(&event)) {
                if (!tally.firstItems) tally.firstItems = Clock::now();
                ++tally.itemsEvents;
                tally.items += classified->items.size();
                if (listItems)
                    for (const vellumtide::CleanableItem& item : classified->items)
                        tally.answers.insert(
                            item.url, vellumtide::toString(item.confidence) + u'\t' + item.note);
            } else if (const auto* size = std::get_if<SizeUpdated>(&event)) {
                ++tally.sizes;
                tally.bytes += size->bytes;
            }
        });
    run->wait();
    const Clock::time_point end = Clock::now();

    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    rusage children {};
    ::getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    const auto since = [start](const std::optional<Clock::time_point>& point) {
        return point ? secondsBetween(start, *point) : 0.0;
    };
    const auto repositories = static_cast<double>(tally.repositories.size());
    std::printf(
        "scan: %.3f s wall, %.3f s to the first git state, %.3f s to the first item; %lld projects, "
        "%lld items, %lld sizes, %lld bytes counted; %.2f git launches per repository (%llu for %.0f); "
        "peak RSS %.1f MB; processor time %.2f s user %.2f s system, its git runs %.2f s user %.2f s "
        "system\n",
        secondsBetween(start, end), since(tally.firstGitState), since(tally.firstItems), tally.projects,
        tally.items, tally.sizes, tally.bytes,
        repositories > 0 ? static_cast<double>(vellumtide::GitClient::launchCount()) / repositories : 0.0,
        static_cast<unsigned long long>(vellumtide::GitClient::launchCount()), repositories,
        usage.ru_maxrss / 1024.0, seconds(usage.ru_utime), seconds(usage.ru_stime),
        seconds(children.ru_utime), seconds(children.ru_stime));
    for (auto answer = tally.answers.cbegin(); answer != tally.answers.cend(); ++answer)
        std::printf("%s\t%s\n", qPrintable(answer.key()), qPrintable(answer.value()));
    return tally.sizes == tally.items ? 0 : 1;
}
