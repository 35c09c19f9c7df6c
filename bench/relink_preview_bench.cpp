// Times the count of agent history that Organize's sheet shows before a run, over a generated home:
// one preview per project as the sheet once asked for, then the preview of all of them at once.
//
//     relink_preview_bench HOME [--projects 300] [--threads 20]
//
// HOME is made afresh: projects in ~/work, each with a Claude Code history folder, a desktop session
// record, an entry in ~/.claude.json, `--threads` Codex threads and a Codex trust table. Both previews
// look for running agents with the real check. It prints each wall time and exits non-zero when the two
// counts differ.

#include "agents/AgentLocations.h"
#include "agents/AgentRelinker.h"
#include "agents/RunningAgents.h"
#include "base/SQLiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vellumtide;

// Sizes of the generated home. The thread count is per project, so the defaults give 300 × 20 =
// 6000 rows in the Codex database.
struct Options {
    QString home;
    int projects = 300;
    int threads = 20;
};

// Takes options in pairs after HOME; an unknown name gives nullopt and so the usage text. HOME is
// made absolute because the generated records hold it as a full path.
std::optional<Options> parse(int argc, char** argv)
{
    if (argc < 2) return std::nullopt;
    Options options { QDir(QString::fromLocal8Bit(argv[1])).absolutePath() };
    for (int i = 2; i + 1 < argc; i += 2) {
        const int value = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--projects"))
            options.projects = value;
        else if (!std::strcmp(argv[i], "--threads"))
            options.threads = value;
        else
            return std::nullopt;
    }
    return options;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The one source of a project's old path, used for the files, the records and the changes in main,
// so that they agree to the letter.
QString project(const Options& options, int index)
{
    return options.home + QStringLiteral("/work/p%1").arg(index);
}

// Writes the per-project files in the first loop while collecting the entries of the two shared
// files, which can be written only once all projects are known. The database comes last. The first
// failure ends it with false, and main then measures nothing.
bool generate(const Options& options, const AgentLocations& locations)
{
    QByteArray claudeProjects;
    QByteArray trust = "model = \"o3\"\n";
    for (int i = 0; i < options.projects; ++i) {
        const QByteArray path = project(options, i).toUtf8();
        if (!write(project(options, i) + QStringLiteral("/README.md"), "read me\n")) return false;
        // The folder name comes from the relinker's own key function, so the history lies where
        // the relinker expects it for this path.
        const QString history = locations.claudeProjects + u'/' + AgentRelinker::claudeProjectKey(path);
        if (!write(
                history + QStringLiteral("/s.jsonl"), "{\"type\":\"summary\"}\n{\"cwd\":\"" + path + "\"}\n"))
            return false;
        if (!write(locations.claudeDesktopSessions + QStringLiteral("/acct/local_%1.json").arg(i),
                "{\"sessionId\":\"local_" + QByteArray::number(i) + "\",\"cwd\":\"" + path + "\"}"))
            return false;
        // The comma goes before each entry but the first, which keeps the JSON free of a trailing
        // one: two projects give one comma, between them.
        claudeProjects += (i ? ",\n    \"" : "\n    \"") + path
            + "\": {\"allowedTools\": [], \"history\": [\"make\", \"make test\", \"git status\"]}";
        trust += "\n[projects.\"" + path + "\"]\ntrust_level = \"trusted\"\n";
    }
    if (!write(locations.claudeConfig,
            "{\n  \"numStartups\": 40,\n  \"projects\": {" + claudeProjects + "\n  }\n}\n")
        || !write(locations.codexConfig, trust))
        return false;
    const QString databasePath = locations.codexHome + QStringLiteral("/state_5.sqlite");
    // An empty file is a valid empty SQLite database, and writing it also makes the Codex folder
    // if it is missing.
    if (!write(databasePath, {})) return false;
    auto database = SQLiteDatabase::openReadWrite(databasePath);
    // One transaction spans all the inserts. Without BEGIN, SQLite would commit each row by
    // itself, and filling the table would take far longer.
    if (!database
        || !database->execute(QStringLiteral("CREATE TABLE threads (id TEXT PRIMARY KEY, cwd TEXT)"))
        || !database->execute(QStringLiteral("BEGIN")))
        return false;
    for (int i = 0; i < options.projects; ++i)
        for (int t = 0; t < options.threads; ++t) {
            // A new statement for each row, so there is nothing to reset between them. The id
            // joins project and thread number, as in t3-7, which keeps the primary key unique. The
            // working folder is src below the project, so a preview has to match more than the
            // exact project path to count these rows.
            auto insert = database->prepare(QStringLiteral("INSERT INTO threads VALUES (?1, ?2)"));
            if (!insert || !insert->bindText(1, QStringLiteral("t%1-%2").arg(i).arg(t))
                || !insert->bindText(2, project(options, i) + QStringLiteral("/src"))
                || insert->step() != SQLiteStatement::Step::done)
                return false;
        }
    // The rows become part of the database only here; on an early return above, the open
    // transaction is never committed.
    return database->execute(QStringLiteral("COMMIT"));
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: relink_preview_bench HOME [--projects 300] [--threads 20]\n");
        return 2;
    }
    // Deletes everything below HOME before generating, so it must name a folder that can be lost.
    // Leftovers from an earlier run with more projects would otherwise stay in the tree.
    QDir(options->home).removeRecursively();
    const AgentLocations locations(options->home);
    if (!generate(*options, locations)) {
        std::fprintf(stderr, "could not generate %s\n", qPrintable(options->home));
        return 1;
    }
    // Both previews use this one relinker, so they share the same locations and the same check for
    // running agents.
    const AgentRelinker relinker(locations, RunningAgents::probe());
    QList<AgentRelinker::PathChange> changes;
    // The new paths below Code are not created; the changes are only previewed, so the second
    // measurement meets the same home as the first.
    for (int i = 0; i < options->projects; ++i)
        changes.append({ project(*options, i), options->home + QStringLiteral("/Code/p%1").arg(i) });

    auto start = Clock::now();
    RelinkReport each;
    // Adds the reports of the single previews into one, which makes the sum comparable with the
    // single report for all changes. The merging is within the measured time.
    for (const AgentRelinker::PathChange& change : std::as_const(changes))
        each.merge(relinker.previewRelink(change.from, change.to));
    const double eachSeconds = secondsSince(start);
    start = Clock::now();
    const RelinkReport all = relinker.previewRelinks(changes);
    const double allSeconds = secondsSince(start);

    std::printf("%d projects: one preview per project %.2f s, one preview of all %.2f s\n", options->projects,
        eachSeconds, allSeconds);
    std::printf("counted: %lld history folders, %lld desktop sessions, %lld project settings, %lld threads, "
                "%lld trust entries\n",
        static_cast<long long>(all.claudeHistoryFolders), static_cast<long long>(all.claudeDesktopSessions),
        static_cast<long long>(all.claudeProjectSettings), static_cast<long long>(all.codexThreads),
        static_cast<long long>(all.codexTrustEntries));
    // Separate previews can each bring the same warning, so repeats are dropped before the two
    // reports are compared.
    each.warnings.removeDuplicates();
    if (each != all) {
        std::fprintf(stderr, "the two counts differ\n");
        return 1;
    }
    return 0;
}
