/*
 * Runs the whole reorganisation on a temporary home: gather candidates, plan a layout, move the
 * folders, rewrite the agents' records and take it all back. The fixture builds the home and keeps
 * a digest of its files and the rows of the thread database, and each scenario must end in exactly
 * that state. One scenario holds back the rewriting during an undo. Another starts this test
 * program again as a helper, lets it kill itself at a chosen point and recovers from the journal
 * alone.
 */
#include "agents/AgentHistoryIndex.h"
#include "agents/AgentRelinker.h"
#include "organize/HomeProjectFinder.h"
#include "organize/OrganizeCandidates.h"
#include "organize/OrganizeExecutor.h"
#include "organize/OrganizePlanner.h"
#include "scan/ShellProfile.h"
#include "support/AgentRecords.h"
#include "support/GitRepoBuilder.h"
#include "support/OverlayTemp.h"
#include "support/PatientBounds.h"
#include "support/RelinkHome.h"
#include "support/SQLiteFixture.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeDigest.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vellumtide;

namespace {

// The parent test sets this variable to name the point of death; the helper reads it and skips
// itself if it is empty.
constexpr char faultVariable[] = "MOSSGATE_ORGANIZE_FAULT";

// Taken from the environment and not from the fixture, because the helper process has no fixture
// and learns the home only from the variables it inherits.
QString homePath()
{
    return QString::fromLocal8Bit(qgetenv("HOME"));
}

QString code()
{
    return homePath() + "/Code";
}

// Everything Organize reads from the home folder, gathered as the page's refresh does.
QList<OrganizeCandidate> gatherCandidates(const ShellReferences& shell)
{
    const AgentHistoryIndex index = AgentHistoryIndex::load(AgentLocations(homePath()));
    // The folders named in agent records come first, then those the search adds.
    QStringList found(index.normalizedPaths().begin(), index.normalizedPaths().end());
    // The destination and the shell's tool folders are left out of the search, so projects already
    // in place are not found again.
    QStringList skipping { code() };
    skipping.append(shell.toolFolders);
    const HomeMap map = HomeMap::of(homePath(), QProcessEnvironment::systemEnvironment(), { code() });
    found.append(HomeProjectFinder::find(map, skipping));
    return OrganizeCandidates::gather({ found, {}, { code() }, shell.toolFolders }, index, map);
}

OrganizeExecutor::Setup runSetup()
{
    OrganizeExecutor::Setup setup;
    setup.journal = OrganizeJournal::in(homePath());
    setup.home = homePath();
    setup.trashEmptiedFolders = true;
    // Emptied folders go to the Trash, so the home, the destination and the standard folders are
    // named here as ones to keep.
    setup.protectedFolders = { homePath(), code() };
    setup.door = test::patientTrashSteps();
    for (const QString& name : OrganizeCandidates::standardFolders())
        setup.protectedFolders.insert(homePath() + "/" + name);
    return setup;
}

QStringList codexRows()
{
    // Sorted by id, so that two readings can be compared as lists; each row reads "id|cwd".
    test::SQLiteFixture database(homePath() + "/" + test::codexDatabase);
    return database.rows("SELECT id, cwd FROM threads ORDER BY id");
}

QString destinationOf(const QList<OrganizeEntry>& entries, const QString& path)
{
    for (const OrganizeEntry& entry : entries)
        if (entry.candidate.path == path) return entry.destination();
    // An unknown project gives an empty text, which fails the comparison in the caller.
    return {};
}

// A home with two git projects that agents worked in, a busy one, a tool folder the shell uses and the
// projects folder "Code".
class OrganizeHome : public testing::Test {
protected:
    // The order matters: the projects come first because the records name their paths, and the
    // snapshot comes last because it must cover everything written before it.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.makeDir("Code");
        home.makeDir(home.supportFolder());
        shop = addRepository("work/shop", "git@example.org:acme/shop.git");
        site = addRepository("old/site", "https://github.com/Owner2/site");
        // Cuts the file name off the returned path and leaves the project folder, busy/app. It has
        // no git remote, so the by-owner plan later puts it under "local".
        busy = home.writeFile("busy/app/package.json", "{}").section('/', 0, -2);
        home.writeFile("tools/flutter/bin/flutter", "#!/bin/sh\n");
        home.writeFile("tools/flutter/package.json", "{}");
        // The first line makes flutter a tool folder through its bin on the PATH. The second only
        // mentions shop in a comment, which must not make shop one.
        home.writeFile(".zshrc", "export PATH=\"$HOME/tools/flutter/bin:$PATH\"\n# cd ~/work/shop\n");
        test::writeLines(
            home.filePath(".claude/projects/" + AgentRelinker::claudeProjectKey(shop) + "/s1.jsonl"),
            { test::summaryLine(), test::cwdLine(shop) });
        // Forty records take turns: odd numbers belong to shop and even ones to site, so each
        // project has 20 to rewrite.
        for (int i = 0; i < 40; ++i)
            test::writeText(home,
                QString(test::desktopSessionsFolder) + QString("/acct/local_%1.json").arg(i),
                R"({"sessionId":"local_)" + QString::number(i) + R"(","cliSessionId":"s1","cwd":")"
                    + (i % 2 ? shop : site) + R"("})");
        test::createCodexDatabase(home.filePath(test::codexDatabase));
        test::SQLiteFixture database(home.filePath(test::codexDatabase));
        test::insertCodexThread(database, {}, { "t1", shop, "Fix", 1, 0, QVariant(), "cli" });
        // This thread ran in a subfolder, so the rewriting has to replace the front of the path
        // and keep "/web".
        test::insertCodexThread(database, {}, { "t2", site + "/web", "Web", 1, 0, QVariant(), "cli" });
        // The ids run from u000 to u199, padded to three digits so that they sort as numbers do,
        // and all of them after t1 and t2.
        for (int i = 0; i < 200; ++i)
            test::insertCodexThread(database, {},
                { QString("u%1").arg(i, 3, 10, QChar('0')), i % 2 ? shop + "/src" : site, "More", 1, 0,
                    QVariant(), "cli" });
        originalRows = codexRows();
        original = digest();
    }

    // Makes the repository in the builder's own folder and renames it into the home. The parent
    // folder must exist first, and the rename needs both places on one file system.
    QString addRepository(const QString& relative, const QString& origin)
    {
        test::GitRepoBuilder repo;
        repo.write("README.md", relative.toUtf8()).commit().addRemote("origin", origin);
        const QString target = home.filePath(relative);
        QDir().mkpath(QFileInfo(target).path());
        EXPECT_TRUE(QDir().rename(repo.path(), target));
        return target;
    }

    // Every byte of the home but the application's own folder, the Trash and Codex's database files
    // (compared by rows).
    QMap<QString, QByteArray> digest() const
    {
        return test::treeDigest(home.path(), { home.supportFolder(), ".local/share/Trash", ".codex/" });
    }

    // As the page does: a run cut short is settled at start-up, then Undo takes the last run back.
    void undoEveryRun() const
    {
        const AgentRelinker relinker { AgentLocations(homePath()), test::noAgentRunning() };
        // Settles a run cut short inside a journal update, so the settled state is written back
        // before the undo starts.
        auto loaded = OrganizeJournal::in(homePath()).update([](QList<OrganizeRun>& runs) {
            OrganizeExecutor::settleInterrupted(runs);
        });
        EXPECT_EQ(loaded.setAside, std::nullopt);
        OrganizeExecutor::Setup setup = runSetup();
        while (!loaded.runs.isEmpty()) {
            // The newest run is undone first, since a later run may have moved what an earlier one
            // left.
            const OrganizeRun run = loaded.runs.takeLast();
            const auto undone = OrganizeExecutor::undo(run, relinker, setup);
            for (const auto& failure : undone.failures)
                ADD_FAILURE() << failure.source.toStdString() << ": " << failure.message.toStdString();
        }
        // The loop empties only the list in memory; this reads the file again and shows that the
        // undo removed the runs there too.
        EXPECT_TRUE(OrganizeJournal::in(homePath()).load().runs.isEmpty());
    }

    void expectOriginal() const
    {
        const auto now = digest();
        // Finds files that are changed or gone; the second loop finds files that were not there
        // before. Either one alone would miss half of the differences.
        for (auto it = original.begin(); it != original.end(); ++it)
            EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
        for (auto it = now.begin(); it != now.end(); ++it)
            EXPECT_TRUE(original.contains(it.key())) << "new: " << it.key().toStdString();
        EXPECT_EQ(codexRows(), originalRows);
    }

    // Gathers, plans each layout, runs the by-owner plan with one project busy, then takes the run back.
    void planRunAndUndo()
    {
        const ShellReferences shell = ShellProfile::references(home.path());
        EXPECT_EQ(shell.toolFolders, QStringList { home.filePath("tools/flutter") });
        const QList<OrganizeCandidate> candidates = gatherCandidates(shell);
        QStringList paths;
        for (const OrganizeCandidate& candidate : candidates)
            paths.append(candidate.path);
        // Sorted by folder name: app, shop, site. The tool folder is absent although it holds a
        // package.json.
        EXPECT_EQ(paths, QStringList({ busy, shop, site }));

        QProcess sleeper;
        // The process does nothing in the project except have it as its working directory, which
        // is enough to make it busy.
        sleeper.setWorkingDirectory(busy);
        sleeper.start("/bin/sleep", { "60" });
        ASSERT_TRUE(sleeper.waitForStarted());
        const auto processes = ProcessLister::workingProcesses();
        ASSERT_TRUE(processes.has_value());

        const auto byAgent
            = OrganizePlanner::plan(candidates, OrganizeLayout::byAgent, code(), processes, shell);
        EXPECT_EQ(destinationOf(byAgent, shop), code() + "/claude/shop");
        EXPECT_EQ(destinationOf(byAgent, site), code() + "/codex/site");
        // The first entry is the busy project, as the plan keeps the order of the candidates.
        EXPECT_EQ(byAgent.front().status, OrganizeStatus { OrganizeStatus::Busy { "sleep" } });
        const auto flat = OrganizePlanner::plan(candidates, OrganizeLayout::flat, code(), processes, shell);
        EXPECT_EQ(destinationOf(flat, shop), code() + "/shop");
        // Planned without a list of processes, so every entry is ready, the busy one included. The
        // refusal must then come from the executor, which looks again at the time of the move.
        QList<OrganizeEntry> byOwner
            = OrganizePlanner::plan(candidates, OrganizeLayout::byOwner, code(), {}, shell);
        EXPECT_EQ(destinationOf(byOwner, shop), code() + "/acme/shop");
        EXPECT_EQ(destinationOf(byOwner, site), code() + "/Owner2/site");
        EXPECT_EQ(destinationOf(byOwner, busy), code() + "/local/app");
        ASSERT_TRUE(
            std::all_of(byOwner.begin(), byOwner.end(), [](const auto& e) { return e.status.isReady(); }));

        const AgentRelinker relinker { AgentLocations(home.path()), test::noAgentRunning() };
        const auto outcome = OrganizeExecutor::execute(byOwner, relinker, runSetup());
        // Stopped only after the run, as the executor must still see it at work.
        sleeper.kill();
        sleeper.waitForFinished();

        const QList<OrganizeExecutor::Failure> refused { { busy, "sleep is running inside " + busy + "." } };
        EXPECT_EQ(outcome.failures, refused);
        EXPECT_EQ(outcome.run.moves.size(), 2);
        // Both parents held nothing but the moved project. The parent of the busy project is not
        // listed, because that project stayed.
        EXPECT_EQ(
            outcome.run.trashedEmptyFolders, QStringList({ home.filePath("old"), home.filePath("work") }));
        EXPECT_TRUE(QFileInfo::exists(home.dataHome() + "/Trash/files/old"));
        EXPECT_TRUE(QFileInfo::exists(code() + "/acme/shop/README.md"));
        // t1 and t2 sort before the other threads, so they are the first two rows.
        EXPECT_EQ(codexRows().first(2),
            QStringList({ "t1|" + code() + "/acme/shop", "t2|" + code() + "/Owner2/site/web" }));
        // u001 has an odd number and so belongs to shop; its subfolder follows the move.
        EXPECT_TRUE(codexRows().contains("u001|" + code() + "/acme/shop/src"));
        EXPECT_EQ(OrganizeJournal::in(home.path()).load().runs, QList<OrganizeRun> { outcome.run });

        undoEveryRun();
        expectOriginal();
    }

    test::TempHome home;
    QString shop;
    QString site;
    QString busy;
    QStringList originalRows;
    QMap<QString, QByteArray> original;
};

// The temporary folder moved onto an overlay before the home is made in it.
struct OverlayBeforeHome {
    test::OverlayTemp overlay;
};

// Bases are constructed in the order listed, so the overlay is mounted before the home is made in
// it, and they are destroyed in reverse, so the home goes before the overlay.
class OrganizeHomeOnAnOverlay : private OverlayBeforeHome, public OrganizeHome {
protected:
    void SetUp() override
    {
        if (!overlay.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(overlay.skipReason().toStdString());
        // Guards against a home made elsewhere, with which the test would pass without touching an
        // overlay.
        ASSERT_TRUE(home.path().startsWith(overlay.path() + u'/'));
        // Called last, so that a skipped test builds nothing.
        OrganizeHome::SetUp();
    }
};

} // namespace

TEST_F(OrganizeHome, PlansRunsReloadsAndUndoes)
{
    planRunAndUndo();
}

// In a container the home and /tmp lie on an overlay, which lists a folder in an order of its own and
// whose files show another device than their folders.
TEST_F(OrganizeHomeOnAnOverlay, PlansRunsReloadsAndUndoesAsOnAnyOtherFileSystem)
{
    planRunAndUndo();
}

// What keeps an undo from taking a relink back: an agent at work (the relinker's probe), or Codex holding
// its database's write lock (a real lock, taken by another connection).
struct PeerCase {
    const char* name;
    bool codexLocked;
    // The text the undo must report for each project whose relink waits.
    const char* reason;
};

class OrganizeUndoHeldBack : public OrganizeHome, public testing::WithParamInterface<PeerCase> { };

TEST_P(OrganizeUndoHeldBack, KeepsRecordAndBackupAndTheNextUndoFinishesTheRelink)
{
    // The relinker holds a reference to this, so the test can make an agent appear before the
    // first undo and leave before the second, with the same relinker.
    std::optional<QString> agentAtWork;
    AgentRelinker relinker { AgentLocations(home.path()),
        [&agentAtWork](const QStringList&) { return agentAtWork; } };
    // Makes the attempt against the locked database give up soon.
    relinker.codexBusyTimeoutMs = 50;
    OrganizeExecutor::Setup setup = runSetup();
    // Reports no process at work, so that all three projects move whatever runs on the machine.
    setup.workingProcesses = [] { return ProcessLister::WorkingProcesses {}; };
    const ShellReferences shell = ShellProfile::references(home.path());
    const OrganizeRun run = OrganizeExecutor::execute(
        OrganizePlanner::plan(gatherCandidates(shell), OrganizeLayout::byOwner, code(), {}, shell), relinker,
        setup)
                                .run;
    ASSERT_EQ(run.moves.size(), 3);
    const QString backups
        = QFileInfo(AgentLocations(home.path()).claudeFolderLedger).path() + "/relink-backups";
    const auto backupCount
        = [&backups] { return QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    ASSERT_EQ(backupCount(), 2) << "shop and site have records; the third project has none";
    const QStringList movedRows = codexRows();

    std::optional<test::SQLiteFixture> lock;
    if (GetParam().codexLocked) {
        // A second connection takes the write lock and keeps it. BEGIN IMMEDIATE claims it at once
        // and not at the first write, while rows can still be read for the comparison below.
        lock.emplace(home.filePath(test::codexDatabase));
        ASSERT_TRUE(lock->exec("BEGIN IMMEDIATE"));
    } else {
        agentAtWork = "claude";
    }
    const auto held = OrganizeExecutor::undo(run, relinker, setup);

    EXPECT_TRUE(held.failures.isEmpty());
    EXPECT_EQ(held.moved, 3) << "every folder is back, those whose history waits included";
    ASSERT_EQ(held.heldBack.size(), 2) << "a project without records never waits";
    for (const OrganizeExecutor::HeldBack& record : held.heldBack) {
        EXPECT_TRUE(record.folderBack);
        // Each record must carry the reason of this case, not just any reason.
        EXPECT_EQ(record.why, (AgentRelinker::HeldBack { GetParam().reason, true }));
        EXPECT_TRUE(QFileInfo::exists(record.source + "/package.json")
            || QFileInfo::exists(record.source + "/README.md"));
    }
    ASSERT_TRUE(held.remaining.has_value());
    // Only shop and site remain; the project without records is finished and leaves the run.
    EXPECT_EQ(held.remaining->moves.size(), 2);
    for (const MoveRecord& record : held.remaining->moves)
        EXPECT_TRUE(record.relinkHeldBack && !record.undoing) << record.source.toStdString();
    // The journal must hold the same remainder as the returned value, or an undo after a restart
    // would start from something else.
    EXPECT_EQ(OrganizeJournal::in(home.path()).load().runs, QList<OrganizeRun> { *held.remaining });
    EXPECT_EQ(backupCount(), 2);
    EXPECT_EQ(codexRows(), movedRows) << "the records still name the new paths";

    // Both obstacles are cleared here; the one that was not set up for this case is simply absent.
    agentAtWork.reset();
    if (lock) {
        ASSERT_TRUE(lock->exec("COMMIT"));
    }
    // Continues from the remainder and not from the original run, whose folders are back already.
    const auto finished = OrganizeExecutor::undo(*held.remaining, relinker, setup);

    EXPECT_TRUE(finished.failures.isEmpty());
    EXPECT_TRUE(finished.heldBack.isEmpty());
    EXPECT_EQ(finished.moved, 0) << "their folders were back already";
    EXPECT_EQ(finished.relinked, 2);
    EXPECT_EQ(finished.remaining, std::nullopt);
    EXPECT_TRUE(OrganizeJournal::in(home.path()).load().runs.isEmpty());
    // The backups have served their purpose once the records name the old paths again.
    EXPECT_EQ(backupCount(), 0);
    expectOriginal();
}

INSTANTIATE_TEST_SUITE_P(Organize, OrganizeUndoHeldBack,
    testing::Values(PeerCase { "an agent at work", false, "Claude Code is running" },
        PeerCase { "Codex database locked", true, "Codex is busy with its database" }),
    [](const auto& info) { return test::caseName(info.param.name); });

// Where the helper dies: in its run before the second rename, right after the first, inside the first
// relink (with Codex's lock taken), inside the relink of the project with history once its history
// folders have moved, and after the whole run; or in the undo of the whole run, once the second project
// is back in its folder, and once its history folders are back too. With what start-up then says.
struct FaultCase {
    const char* point;
    // The planned moves and those whose folder had moved. Dying before the second rename gives 3
    // and 1, and dying in the relink of shop, second in the order app, shop, site, gives 3 and 2.
    // It is absent if the run itself was completed, which includes the deaths during the undo.
    std::optional<OrganizeExecutor::Interruption> interruption;
};

class OrganizeFault : public OrganizeHome, public testing::WithParamInterface<FaultCase> { };

TEST(OrganizeFaultHelper, RunsTheExecutorUntilItIsKilled)
{
    const QByteArray point = qgetenv(faultVariable);
    if (point.isEmpty()) GTEST_SKIP() << "runs only as the helper of the fault test";
    // SIGKILL cannot be caught, so no destructor runs and no buffer is flushed; only what has
    // already reached the disk is left to recover from.
    const auto die = [] { ::kill(::getpid(), SIGKILL); };
    int renames = 0;
    const AgentRelinker relinker { AgentLocations(homePath()),
        [&](const QStringList&) -> std::optional<QString> {
            // The relinker asks this probe whether an agent is running, so dying here stops the
            // process in the middle of a relink.
            if (point == "relink") die();
            return std::nullopt;
        } };
    OrganizeExecutor::Setup setup = runSetup();
    setup.workingProcesses = [] { return ProcessLister::WorkingProcesses {}; };
    setup.hooks.beforeRename = [&](const MoveRecord&) {
        // The first rename passes and the second is stopped, leaving one project moved.
        if (point == "beforeRename" && ++renames == 2) die();
    };
    setup.hooks.afterRename = [&](const MoveRecord& record) {
        if (point == "afterRename") die();
        if (point != "afterHistoryFolders" || !record.source.endsWith("/work/shop")) return;
        // The relink's first step writes on its own; dying right after it leaves a relink half done.
        relinker.relinkClaudeHistoryFolders(record.source, record.destination, false);
        die();
    };
    const ShellReferences shell = ShellProfile::references(homePath());
    const OrganizeRun run = OrganizeExecutor::execute(
        OrganizePlanner::plan(gatherCandidates(shell), OrganizeLayout::byOwner, code(), {}, shell), relinker,
        setup)
                                .run;
    if (point == "end") die();
    int undone = 0;
    // Replaces the hook of the run, so the same renames can be told apart when the undo makes them
    // in the other direction.
    setup.hooks.afterRename = [&](const MoveRecord& record) {
        if (point == "undoAfterRename" && ++undone == 2) die();
        if (point != "undoAfterHistoryFolders" || !record.source.endsWith("/work/shop")) return;
        // Source and destination are swapped compared with the run, as the record keeps the names
        // of the original move while the history goes back.
        relinker.relinkClaudeHistoryFolders(record.destination, record.source, false);
        die();
    };
    OrganizeExecutor::undo(run, relinker, setup);
    // Reached only if no point matched; the helper then exits normally, which the parent rejects.
    FAIL() << "the helper outlived its fault point " << point.constData();
}

TEST_P(OrganizeFault, AFreshProcessUndoesFromTheJournal)
{
    QProcess helper;
    // The copy of the environment hands the helper the temporary home together with the fault
    // point.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(faultVariable, GetParam().point);
    helper.setProcessEnvironment(environment);
    // Starts this same program with a filter for the one helper test.
    helper.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=OrganizeFaultHelper.RunsTheExecutorUntilItIsKilled" });
    ASSERT_TRUE(helper.waitForFinished(60000));
    // Only a death by signal counts. A helper that skipped itself or failed an assertion exits
    // normally and would prove nothing.
    ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit) << helper.readAll().toStdString();

    // Without a visible change, the undo below would pass with nothing to take back.
    EXPECT_NE(digest(), original) << "the helper moved nothing";
    auto runs = OrganizeJournal::in(homePath()).load().runs;
    // Settles a copy in memory to check what start-up would report; the journal on disk stays
    // unsettled, and the next call settles it itself.
    EXPECT_EQ(OrganizeExecutor::settleInterrupted(runs), GetParam().interruption);
    undoEveryRun();
    expectOriginal();
}

INSTANTIATE_TEST_SUITE_P(Organize, OrganizeFault,
    testing::Values(FaultCase { "beforeRename", OrganizeExecutor::Interruption { 3, 1 } },
        FaultCase { "afterRename", OrganizeExecutor::Interruption { 3, 1 } },
        FaultCase { "relink", OrganizeExecutor::Interruption { 3, 1 } },
        FaultCase { "afterHistoryFolders", OrganizeExecutor::Interruption { 3, 2 } },
        FaultCase { "end", std::nullopt }, FaultCase { "undoAfterRename", std::nullopt },
        FaultCase { "undoAfterHistoryFolders", std::nullopt }),
    [](const auto& info) { return test::caseName(info.param.point); });
