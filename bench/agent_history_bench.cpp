// Times AgentHistoryIndex::load over a generated Claude Code history: many large session files whose
// folder is recorded on their second line, as Claude Code writes them.
//
//     agent_history_bench generate HOME [--files 20000] [--folders 500] [--seed 1]
//     agent_history_bench load HOME [--rounds 3] [--cold]
//
// Every session file is sparse: a summary line, the line with the folder, one reply, then a hole up to
// its size (1 to 50 MB), so the tree takes little room and reading past the head would show in the
// bytes read. `load` prints, per round, the wall time, the bytes the process read (rchar of
// /proc/self/io, per file too), the bytes that came from storage (read_bytes) and the peak memory.
// `--cold` first asks the kernel to drop the cached pages of every session file.

#include "agents/AgentHistoryIndex.h"
#include "agents/AgentLocations.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The first two fields come from the positional arguments. generate uses files, folders and seed,
// load uses rounds and cold; parse accepts each option in either mode.
struct Options {
    QString mode;
    QString home;
    int files = 20000;
    int folders = 500;
    unsigned seed = 1;
    int rounds = 3;
    bool cold = false;
};

// Gives nothing for fewer than two arguments, an unknown mode or option, or an option whose value
// is missing: a trailing "--files" fails its hasValue test and falls through to the last branch.
std::optional<Options> parse(int argc, char** argv)
{
    if (argc < 3) return std::nullopt;
    Options options { QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]) };
    for (int i = 3; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(arg, "--cold"))
            options.cold = true;
        else if (!std::strcmp(arg, "--files") && hasValue)
            options.files = std::atoi(argv[++i]);
        else if (!std::strcmp(arg, "--folders") && hasValue)
            options.folders = std::atoi(argv[++i]);
        else if (!std::strcmp(arg, "--seed") && hasValue)
            options.seed = unsigned(std::atoi(argv[++i]));
        else if (!std::strcmp(arg, "--rounds") && hasValue)
            options.rounds = std::atoi(argv[++i]);
        else
            return std::nullopt;
    }
    if (options.mode != "generate" && options.mode != "load") return std::nullopt;
    return options;
}

// Builds the three JSON lines at the start of session n. The text depends only on cwd and n, so it
// is the same on each run. The cwd goes in without JSON escaping, which suits the plain paths
// generate makes.
QByteArray head(const QString& cwd, int n)
{
    const QByteArray id = QByteArray::number(n);
    QByteArray text = R"({"type":"summary","summary":"Refactor the session loader )" + id
        + R"(","leafUuid":"0f6e1c2a-)" + id + "\"}\n";
    text += R"({"parentUuid":null,"isSidechain":false,"userType":"external","cwd":")" + cwd.toUtf8()
        + R"(","sessionId":"s-)" + id + R"(","version":"1.0.0","gitBranch":"main","type":"user","message":)"
        + R"({"role":"user","content":"Please look at the loader and make it faster."},"uuid":"u-)" + id
        + R"(","timestamp":"2026-03-01T10:00:00.000Z"})" + "\n";
    text += R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"text","text":")"
        + QByteArray(1500, 'z') + R"("}]},"uuid":"a-)" + id + "\"}\n";
    return text;
}

// The truncation comes after the write and extends the file, leaving a hole that reads as zeros.
// `size` has to be at least the length of `contents`, or it would cut them; the smallest size used
// is 1,000,000 bytes against a head of a few kilobytes. A short write counts as a failure.
bool writeSparse(const QString& path, const QByteArray& contents, off_t size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, contents.constData(), size_t(contents.size())) == contents.size()
        && ::ftruncate(fd, size) == 0;
    // close stands first so that it runs even when the write failed.
    return ::close(fd) == 0 && ok;
}

int generate(const Options& options)
{
    const vellumtide::AgentLocations locations(options.home);
    std::mt19937 random(options.seed);
    // Both ends are included, and a megabyte is 1,000,000 bytes here. With the same standard
    // library, the same seed and file count give the same sizes.
    std::uniform_int_distribution<off_t> megabytes(1, 50);
    for (int n = 0; n < options.files; ++n) {
        // Deals the files out in turn: with the defaults each folder gets 40, and project-0 holds
        // files 0, 500, 1000 and so on.
        const int folder = n % options.folders;
        const QString cwd = QStringLiteral("/bench/home/project-%1").arg(folder);
        // The folder is named after the cwd with its slashes as dashes: "/bench/home/project-3"
        // lies in "-bench-home-project-3".
        const QString dir = locations.claudeProjects + QStringLiteral("/-bench-home-project-%1").arg(folder);
        // The first options.folders files each land in a different folder, so later files find
        // theirs already made.
        if (n < options.folders && !QDir().mkpath(dir)) return 1;
        // The number is padded to eight hex digits: file 500 is "000001f4.jsonl".
        const QString file = dir + QStringLiteral("/%1.jsonl").arg(n, 8, 16, QLatin1Char('0'));
        if (!writeSparse(file, head(cwd, n), megabytes(random) * 1000 * 1000)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    std::printf("%d session files in %d folders below %s\n", options.files, options.folders,
        qPrintable(locations.claudeProjects));
    return 0;
}

// Running totals of the process, so only the difference between two readings tells something.
// rchar also counts reads served from the page cache; readBytes does not.
struct IoCounters {
    long long rchar = 0;
    long long readBytes = 0;
};

// Both counters stay 0 when the file cannot be opened. The offsets 7 and 12 below are the lengths
// of the two prefixes.
IoCounters ioCounters()
{
    IoCounters counters;
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return counters;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar: ")) counters.rchar = line.mid(7).toLongLong();
        if (line.startsWith("read_bytes: ")) counters.readBytes = line.mid(12).toLongLong();
    }
    return counters;
}

// Offset 0 with length 0 stands for the whole file. The call is only advice to the kernel, and
// pages not yet written back stay cached. Files that cannot be opened are skipped.
void dropCachedPages(const QString& folder)
{
    QDirIterator files(folder, { QStringLiteral("*.jsonl") }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const int fd = ::open(QFile::encodeName(files.next()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Linux reports ru_maxrss in KiB. It is the highest value so far, so it never falls from one round
// to the next.
long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

int load(const Options& options)
{
    const vellumtide::AgentLocations locations(options.home);
    for (int round = 1; round <= options.rounds; ++round) {
        // Done before the counters and the clock start, so the round does not include it. Without
        // it, later rounds can find their data in the page cache.
        if (options.cold) dropCachedPages(locations.claudeProjects);
        const IoCounters before = ioCounters();
        const Clock::time_point start = Clock::now();
        // The index lives until the end of the round, so freeing it is not part of the time
        // measured.
        const auto index = vellumtide::AgentHistoryIndex::load(locations);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const IoCounters after = ioCounters();
        const long long sessions = index.sessions.size();
        const long long read = after.rchar - before.rchar;
        // For example, 20000 sessions at 4096 bytes each print as 78.1 MiB and 4.0 KiB per
        // session; with no sessions the average is printed as 0.
        std::printf("round %d%s: %lld sessions in %.3f s; read %.1f MiB (%.1f KiB per session), %.1f MiB from "
                    "storage; peak RSS %ld MiB\n",
            round, options.cold ? " (cold)" : "", sessions, seconds, double(read) / (1 << 20),
            sessions ? double(read) / 1024 / double(sessions) : 0.0, double(after.readBytes - before.readBytes) / (1 << 20),
            peakMegabytes());
    }
    return 0;
}

} // namespace

// Exits with 2 for wrong usage, 1 when generate cannot write, and 0 otherwise. parse lets only two
// modes through, so anything but "generate" is "load".
int main(int argc, char** argv)
{
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr,
            "usage: agent_history_bench generate HOME [--files N] [--folders N] [--seed N]\n"
            "       agent_history_bench load HOME [--rounds N] [--cold]\n");
        return 2;
    }
    return options->mode == "generate" ? generate(*options) : load(*options);
}
