// Times the Organize refresh over a generated home folder: the shell profiles, the home walk, the gathering
// of candidates, one listing of the working folders and the orphan search.
//
//     organize_bench generate HOME [--folders 50000] [--projects 1000]
//     organize_bench run HOME [--sessions 20000] [--rounds 3]
//
// `generate` makes plain folders (no project markers) spread four levels deep, and projects with a
// package.json and a few folders of their own, spread over the same areas. `run` builds the sessions in
// memory (half in a project, a quarter below one, a quarter in folders that no longer exist) and prints,
// per round, each phase's wall time, the folders the walk listed and what it found.

#include "agents/AgentHistoryIndex.h"
#include "organize/HomeProjectFinder.h"
#include "organize/OrganizeCandidates.h"
#include "organize/OrphanFinder.h"
#include "organize/ProcessLister.h"
#include "scan/ShellProfile.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vellumtide;

// generate reads folders and projects, while run reads projects, sessions and rounds. Because run
// works out project paths from projects, it needs the same --projects value that generate was
// given, or sessions point at project folders that were never made.
struct Options {
    QString mode;
    QString home;
    int folders = 50000;
    int projects = 1000;
    int sessions = 20000;
    int rounds = 3;
};

// Reads name and value pairs from the fourth argument on and gives nullopt for an unknown name,
// which main answers with the usage text. The mode is passed through unchecked; main compares it.
std::optional<Options> parse(int argc, char** argv)
{
    if (argc < 3) return std::nullopt;
    // Aggregate initialisation fills mode and home in the order they are declared, so a new field
    // placed before them would shift the values. The other fields keep their defaults.
    Options options { QString::fromLocal8Bit(argv[1]), QDir(QString::fromLocal8Bit(argv[2])).absolutePath() };
    for (int i = 3; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--folders"))
            options.folders = value;
        else if (!std::strcmp(argv[i], "--projects"))
            options.projects = value;
        else if (!std::strcmp(argv[i], "--sessions"))
            options.sessions = value;
        else if (!std::strcmp(argv[i], "--rounds"))
            options.rounds = value;
        else
            return std::nullopt;
    }
    return options;
}

// Filler folders, projects and vanished session folders are all spread with these numbers. After
// changing either, the home has to be generated again before run measures the new shape.
constexpr int areas = 100;
constexpr int fanOut = 10;

// Wraps around, so index 205 falls in area5 just as index 5 does.
QString area(int index)
{
    return QStringLiteral("area%1").arg(index % areas);
}

// Shared by generate and sessions, which is what makes a session's folder match one on disk: index
// 205 gives area5/project205 in both.
QString projectPath(const Options& options, int index)
{
    return options.home + u'/' + area(index) + QStringLiteral("/project%1").arg(index);
}

// Lays out the tree that run later walks in a separate process, so making the files stays out of
// the measured times.
void generate(const Options& options)
{
    QDir root;
    int made = 0;
    // Filler: area/a/b/c, fanOut wide at each level below the areas.
    for (int n = 0; made < options.folders; ++n) {
        // Treats n as mixed-radix digits so that each n gets its own path. For n = 12345 the area
        // is 45, then 123 % 10 = 3, 12 % 10 = 2 and 12345 / 10000 = 1, giving area45/d3/d2/d1. The
        // last digit has no modulo, so it goes on growing past 9 instead of repeating a path from
        // n = 100000 on.
        const QString path = options.home + u'/' + area(n)
            + QStringLiteral("/d%1/d%2/d%3")
                  .arg(n / areas % fanOut)
                  .arg(n / (areas * fanOut) % fanOut)
                  .arg(n / (areas * fanOut * fanOut));
        root.mkpath(path);
        // Counts only the deepest folders. mkpath makes the parents too, so 50000 of these come
        // with 100 areas, 1000 folders below them and 10000 below those.
        made += 1;
    }
    for (int p = 0; p < options.projects; ++p) {
        const QString project = projectPath(options, p);
        // The src folder has to exist because sessions places some working folders in it.
        root.mkpath(project + QStringLiteral("/src/lib"));
        root.mkpath(project + QStringLiteral("/node_modules/dep"));
        QFile marker(project + QStringLiteral("/package.json"));
        if (marker.open(QIODevice::WriteOnly)) marker.write("{}\n");
    }
    // Gives the profile phase of run something to read: a PATH entry below the home, whose folder
    // is not itself made here.
    QFile profile(options.home + QStringLiteral("/.zshrc"));
    if (profile.open(QIODevice::WriteOnly)) profile.write("export PATH=\"$HOME/area1/tools/bin:$PATH\"\n");
    std::printf(
        "generated %d folders and %d projects in %s\n", made, options.projects, qPrintable(options.home));
}

// Builds the same list for the same options, with no randomness, so rounds and runs can be
// compared. The kind of folder follows s % 4 and the agent follows s % 2, so Codex sessions (even
// s) sit at a project's root and Claude Code ones in src or in a vanished folder.
QList<AgentSession> sessions(const Options& options)
{
    QList<AgentSession> list;
    for (int s = 0; s < options.sessions; ++s) {
        const int project = s % options.projects;
        QString cwd = projectPath(options, project);
        if (s % 4 == 1) cwd += QStringLiteral("/src");
        // generate makes no folder with such a name, so these are the orphans to look for. The
        // paths repeat: s = 7 and s = 1007 both give area7/gone7, and 20000 sessions share 125 of
        // them.
        if (s % 4 == 3) cwd = options.home + u'/' + area(s) + QStringLiteral("/gone%1").arg(s % 500);
        const auto agent = s % 2 ? AgentKind::claudeCode : AgentKind::codex;
        // Dates start from a fixed second and lie one second apart, so no two sessions have the
        // same one.
        list.append({ agent, QString::number(s), std::nullopt, std::nullopt, cwd,
            QDateTime::fromSecsSinceEpoch(1700000000 + s, Qt::UTC) });
    }
    return list;
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times the phases one after another, each feeding later ones: the tool folders go into the walk
// and the gathering, the walked projects into the gathering, and the candidates into the orphan
// search. The sessions are built once, before the first round, and are in no figure.
void run(const Options& options)
{
    AgentHistoryIndex index;
    index.sessions = sessions(options);
    const QString code = options.home + QStringLiteral("/Code");
    for (int round = 0; round < options.rounds; ++round) {
        std::atomic<long> listed = 0;
        // Stands in for the plain opener and counts before it delegates, so an attempt that fails
        // is counted as well. The atomic counter allows calls from several threads and starts at
        // zero in each round.
        const DirectoryOpener counting = [&listed](int fd, const char* name) {
            ++listed;
            return DirectoryReader::openDirectoryAt(fd, name);
        };
        const auto total = Clock::now();
        auto start = Clock::now();
        const ShellReferences shell = ShellProfile::references(options.home);
        const double profiles = since(start);
        start = Clock::now();
        QStringList skipping { code };
        skipping.append(shell.toolFolders);
        // Building the map belongs to the walk's time. The same map then serves the gathering and
        // the orphan search.
        const HomeMap map = HomeMap::of(options.home, QProcessEnvironment::systemEnvironment(), { code });
        const QStringList walked = HomeProjectFinder::find(map, skipping, counting);
        const double walk = since(start);
        start = Clock::now();
        // Joins the folders known from agent history with those the walk found; a project known to
        // both is listed twice in this input. The joining, and the reading of the outside records
        // below, count as gathering.
        QStringList found(index.normalizedPaths().begin(), index.normalizedPaths().end());
        found.append(walked);
        const auto candidates = OrganizeCandidates::gather(
            { found, {}, { code }, shell.toolFolders, {},
                OutsideRecords::read(options.home, QProcessEnvironment::systemEnvironment()).namings },
            index, map);
        const double gather = since(start);
        start = Clock::now();
        // The result goes into no later phase. It is timed for itself, and its size is printed, or
        // -1 when there is no list.
        const auto processes = ProcessLister::workingProcesses();
        const double listing = since(start);
        start = Clock::now();
        QStringList candidatePaths;
        for (const OrganizeCandidate& candidate : candidates)
            candidatePaths.append(candidate.path);
        const auto orphans = OrphanFinder::find(index.sessions, candidatePaths, map, {});
        const double orphanSearch = since(start);
        std::printf(
            "round %d: total %.0f ms | profiles %.1f ms, walk %.0f ms (%ld folders listed, %lld projects), "
            "gather %.0f ms (%lld candidates), working folders %.0f ms (%lld processes), orphans %.0f ms "
            "(%lld)\n",
            round + 1, since(total), profiles, walk, listed.load(), qlonglong(walked.size()), gather,
            qlonglong(candidates.size()), listing, qlonglong(processes ? processes->size() : -1),
            orphanSearch, qlonglong(orphans.size()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parse(argc, argv);
    // The check for a missing result comes first, so the mode is read only when parsing succeeded.
    if (!options || (options->mode != QLatin1String("generate") && options->mode != QLatin1String("run"))) {
        std::fprintf(stderr, "usage: organize_bench generate|run HOME [options]\n");
        return 2;
    }
    if (options->mode == QLatin1String("generate"))
        generate(*options);
    else
        run(*options);
    return 0;
}
