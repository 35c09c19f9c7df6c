/*
 * Checks the organizer's model without widgets: its settings, plans, runs, relinks and undos, on
 * real folders. A refresh turns scanned projects into entries with a destination and a status and
 * ticks some of them; organize() moves entries, updates the agents' history and records the run in
 * a journal, from which undoLastRun() puts things back. Work goes on after the calls return, so
 * tests wait for idle or a future before they check the outcome. The settings tests build models
 * on the stack; the others share a fixture home with folders for different cases, such as a busy
 * project.
 */
#include "app/organize/OrganizeTesting.h"

#include "base/UserDefaults.h"
#include "organize/OrganizeJournal.h"
#include "scan/ScannedFolders.h"
#include "support/TestNames.h"

#include <QSignalSpy>
#include <QTimer>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

namespace {

// Options that keep a model's answers independent of the test machine: agent locations lie under
// the given home, no agent counts as running and the process listing is empty. Otherwise a program
// that happens to run could block a move.
OrganizeModel::Options at(const QString& home, bool overridden = false)
{
    OrganizeModel::Options options;
    options.home = home;
    options.homeOverridden = overridden;
    options.relinker
        = std::make_shared<const AgentRelinker>(AgentLocations(home), vellumtide::test::noAgentRunning());
    options.workingProcesses
        = [] { return std::optional<ProcessLister::WorkingProcesses>(ProcessLister::WorkingProcesses {}); };
    return options;
}

struct DisplayCase {
    const char* path;
    const char* shown;
};

class DisplayPaths : public testing::TestWithParam<DisplayCase> { };

TEST_P(DisplayPaths, ShowTheHomeAsTilde)
{
    vellumtide::test::TempHome home;
    ToastCenter toasts;
    OrganizeModel model(&toasts, at("/Users/ana"));
    EXPECT_EQ(model.displayPath(GetParam().path), GetParam().shown);
}

// The home itself stays written out, because only paths below it are shortened. /Users/anabel
// shares the first letters but is another folder, so a bare prefix test would fail here.
// /Users/ana/Code/../x is cleaned to /Users/ana/x before the comparison and gives ~/x.
INSTANTIATE_TEST_SUITE_P(Organize, DisplayPaths,
    testing::Values(DisplayCase { "/Users/ana/Code/app", "~/Code/app" },
        DisplayCase { "/Users/ana", "/Users/ana" }, DisplayCase { "/Users/anabel/x", "/Users/anabel/x" },
        DisplayCase { "/Users/ana/Code/../x", "~/x" }, DisplayCase { "/tmp/x", "/tmp/x" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.path); });

class OrganizeSettings : public testing::Test {
protected:
    vellumtide::test::TempHome home;
    ToastCenter toasts;
};

TEST_F(OrganizeSettings, TheDestinationComesFromTheSettingsOnlyWithoutAnotherHome)
{
    // The stored text is cleaned when read, and reading does not write it back: the check further
    // down finds the same uncleaned string.
    UserDefaults::standard()->setValue("organizeDestination", "/srv/../srv/projects/");
    EXPECT_EQ(OrganizeModel(&toasts, at(home.path())).destinationRoot(), "/srv/projects");
    OrganizeModel overridden(&toasts, at(home.path(), true));
    EXPECT_EQ(overridden.destinationRoot(), home.filePath("Code"));
    // With another home in force the choice holds for this model alone and the user's stored
    // destination is untouched. The layout below is stored all the same.
    overridden.setDestinationRoot(home.filePath("Elsewhere/"));
    EXPECT_EQ(overridden.destinationRoot(), home.filePath("Elsewhere"));
    EXPECT_EQ(UserDefaults::standard()->value("organizeDestination").toString(), "/srv/../srv/projects/");
    overridden.setLayout(OrganizeLayout::flat);
    EXPECT_EQ(UserDefaults::standard()->value("organizeLayout").toString(), "flat");
}

TEST_F(OrganizeSettings, AChosenDestinationIsStoredNormalised)
{
    OrganizeModel model(&toasts, at(home.path()));
    EXPECT_EQ(model.destinationRoot(), home.filePath("Code"));
    // Dot segments and the trailing slash go before the value is stored: ./Projects/../Projects/
    // below the home becomes Projects.
    model.setDestinationRoot(home.path() + "/./Projects/../Projects/");
    EXPECT_EQ(model.destinationRoot(), home.filePath("Projects"));
    EXPECT_EQ(UserDefaults::standard()->value("organizeDestination").toString(), home.filePath("Projects"));
}

TEST_F(OrganizeSettings, ALayoutOtherThanTheThreeRawValuesIsByAgent)
{
    // The comparison is case-sensitive, so `ByOwner` is as unknown as random text and falls back
    // to by agent.
    UserDefaults::standard()->setValue("organizeLayout", "ByOwner");
    EXPECT_EQ(OrganizeModel(&toasts, at(home.path())).layout(), OrganizeLayout::byAgent);
    UserDefaults::standard()->setValue("organizeLayout", "byOwner");
    EXPECT_EQ(OrganizeModel(&toasts, at(home.path())).layout(), OrganizeLayout::byOwner);
}

TEST_F(OrganizeSettings, ExistingGroupsAreTheBuiltInNamesAndTheVisibleFolders)
{
    OrganizeModel model(&toasts, at(home.path()));
    EXPECT_EQ(model.existingGroups(),
        QStringList({ "antigravity", "claude", "codex", "cursor", "other", "vscode" }));
    // Of these four only Apps adds a name: .git is hidden, claude is already built in, and
    // notes.txt is a file. The order ignores case, or Apps would come before antigravity.
    home.makeDir("Code/Apps");
    home.makeDir("Code/.git");
    home.makeDir("Code/claude");
    home.writeFile("Code/notes.txt");
    EXPECT_EQ(model.existingGroups(),
        QStringList({ "antigravity", "Apps", "claude", "codex", "cursor", "other", "vscode" }));
}

TEST_F(OrganizeSettings, AJournalThatDoesNotDecodeIsSetAsideAndSaid)
{
    // This is valid JSON, but the entry is no complete run, so parsing succeeds and decoding does
    // not.
    home.writeFile(home.supportFolder() + "/organize-journal.json", "[{\"id\": 1}]");
    OrganizeModel model(&toasts, at(home.path()));
    EXPECT_TRUE(model.runs().isEmpty());
    EXPECT_TRUE(model.failures().isEmpty()) << "no move was tried";
    ASSERT_TRUE(toasts.current().has_value());
    EXPECT_TRUE(toasts.current()->message.startsWith(
        "The organize journal could not be read, so the runs it could not read can no longer be undone. "
        "The unreadable file was kept as ~/"
        + home.supportFolder() + "/organize-journal.json.unreadable-"))
        << toasts.current()->message.toStdString();
}

TEST_F(OrganizeSettings, RelinkBackupsOlderThanThirtyDaysGoAtStartUp)
{
    // Makes a backup folder whose name carries a UTC time the given number of days back, and
    // returns the folder by cutting the file name off the path. The files themselves are new, so
    // the age can only be read from the name.
    const auto made = [this](int daysAgo) {
        const QString stamp
            = QDateTime::currentDateTimeUtc().addDays(-daysAgo).toString("yyyyMMdd'T'HHmmsszzz");
        return home
            .writeFile(
                home.supportFolder() + "/relink-backups/0123456789abcdef-" + stamp + "-0a1b2c3d/file-1",
                "a copy of ~/.claude.json")
            .section('/', 0, -2);
    };
    const QString expired = made(31);
    const QString kept = made(29);

    OrganizeModel model(&toasts, at(home.path()));

    // The clean-up may still be at work when the constructor returns. The younger folder is
    // checked after the older one has gone, when the clean-up has been seen to run.
    EXPECT_TRUE(QTest::qWaitFor([&expired] { return !QFileInfo::exists(expired); }, 10'000));
    EXPECT_TRUE(QFileInfo::exists(kept + "/file-1"));
}

TEST_F(OrganizeHome, ARefreshPlansSectionsAndSelectsWhatAgentsWorkedIn)
{
    // The process has to be running before the refresh, which needs to see it to mark the project
    // busy.
    keepBusy(busy);
    makeModel();
    EXPECT_FALSE(model->hasLoaded());
    ASSERT_TRUE(refreshed());
    ASSERT_TRUE(entry(shop) && entry(site) && entry(busy) && entry(dots) && entry(tool) && entry(renamed));
    EXPECT_EQ(entry(shop)->destination(), code() + "/claude/shop");
    EXPECT_EQ(entry(site)->destination(), code() + "/codex/site");
    EXPECT_EQ(entry(busy)->status, OrganizeStatus { OrganizeStatus::Busy { "sleep" } });
    EXPECT_EQ(entry(dots)->status, OrganizeStatus { OrganizeStatus::UsedByShell { ".zshrc" } });
    EXPECT_EQ(entry(tool)->status, OrganizeStatus { OrganizeStatus::AlreadyOrganized {} });
    // busy and dots are the two blocked entries and tool the one already organized, so they are
    // not ticked; renamed is listed but not ticked either.
    EXPECT_EQ(model->selectedSources(), QSet<QString>({ shop, site }));
    EXPECT_EQ(model->organizedEntries().size(), 1);
    EXPECT_EQ(model->blockedEntries().size(), 2);
    QStringList lost;
    for (const OrphanedHistory& orphan : model->orphans())
        lost << orphan.missingPath + " -> " + orphan.suggestion.value_or("none");
    lost.sort();
    EXPECT_EQ(lost, QStringList({ lostWidget + " -> none", lostNotes + " -> " + renamed }));

    model->toggle(shop);
    EXPECT_EQ(model->selectedSources(), QSet<QString> { site });
    ASSERT_TRUE(refreshed());
    EXPECT_EQ(model->selectedSources(), QSet<QString> { site }) << "a refresh keeps what the user unticked";
}

// The user chose ~/GameDev as the folder that holds their projects: what lies there is offered, unticked,
// and not counted scattered, scanned and worked on by agents though it is; the destination stays ~/Code.
TEST_F(OrganizeHome, ProjectsInTheFolderTheUserChoseStayOfferedUntickedAndAreNotScattered)
{
    const QString tanks = addRepository("GameDev/tanks", "git@example.org:me/tanks.git");
    home.writeFile("GameDev/tanks/wip.txt", "uncommitted\n");
    claudeSession(tanks, "s9");
    // The model is never handed this object, so it must learn of the chosen folder from what add()
    // stores.
    vellumtide::ScannedFolders chosen;
    chosen.add(home.filePath("GameDev"));
    scanned = { tanks, shop };
    makeModel();
    ASSERT_TRUE(refreshed());

    ASSERT_TRUE(entry(tanks));
    EXPECT_TRUE(entry(tanks)->status.isReady());
    EXPECT_EQ(entry(tanks)->destination(), code() + "/claude/tanks");
    EXPECT_EQ(model->selectedSources(), QSet<QString>({ shop, site }));
    QStringList scattered;
    for (const OrganizeEntry& ready : model->scatteredEntries())
        scattered << ready.candidate.path;
    EXPECT_EQ(scattered.size() + 1, model->readyEntries().size());
    EXPECT_FALSE(scattered.contains(tanks));
    EXPECT_TRUE(scattered.contains(shop));
}

// The user chose the home itself as the folder to scan, so every project is a scanned one. A folder of
// several projects is where the user keeps them: nothing in it is ticked to move, nor counted scattered.
// A west workspace is one entry that moves whole, never its repositories apart, and says so. A project a
// running Vagrant machine works from is not ticked, and Vagrant's index and an IDE's recent projects are
// named as records the move leaves naming the old place.
TEST_F(OrganizeHome, WithTheHomeChosenFoldersOfProjectsWorkspacesAndRunningMachinesStayUnticked)
{
    vellumtide::ScannedFolders chosen;
    chosen.add(home.path());
    const QString api = addRepository("dev/api", "git@example.org:me/api.git");
    home.writeFile("dev/api/wip.txt", "uncommitted\n");
    const QString cli = addRepository("dev/cli", "git@example.org:me/cli.git");
    // plots lies one level deeper than its two neighbours, in dev/old, yet the checks below expect
    // dev as the projects folder of all three. writeFile() returns the file's path and section()
    // cuts off the last part, leaving the project folder.
    const QString plots = home.writeFile("dev/old/plots/pyproject.toml", "[project]\n").section('/', 0, -2);
    const QString zephyr = home.filePath("zephyrproject");
    home.writeFile("zephyrproject/.west/config", "[manifest]\npath = zephyr\nfile = west.yml\n");
    const QStringList members { addRepository("zephyrproject/zephyr", "https://example.org/zephyr.git"),
        addRepository("zephyrproject/modules/hal/nordic", "https://example.org/hal_nordic.git"),
        addRepository("zephyrproject/bootloader/mcuboot", "https://example.org/mcuboot.git") };
    const QString box = addRepository("vm/box", "git@example.org:me/box.git");
    home.writeFile("vm/box/Vagrantfile", "Vagrant.configure(\"2\") do |config|\nend\n");
    home.writeFile("vm/box/.vagrant/machines/default/virtualbox/id", "0f3c9a\n");
    home.writeFile(".vagrant.d/data/machine-index/index",
        ("{\"version\":1,\"machines\":{\"5a1f\":{\"local_data_path\":\"" + box
            + "/.vagrant\",\"name\":\"default\",\"provider\":\"virtualbox\",\"state\":\"running\","
              "\"vagrantfile_name\":null,\"vagrantfile_path\":\""
            + box + "\",\"updated_at\":null,\"extra_data\":{}}}}")
            .toUtf8());
    // The IDE writes the home as `$USER_HOME$`, so the entry matches shop only once that macro is
    // replaced by the home path.
    home.writeFile(".config/JetBrains/CLion2024.1/options/recentProjects.xml",
        "<application>\n  <component name=\"RecentProjectsManager\">\n    <option name=\"additionalInfo\">\n"
        "      <map>\n        <entry key=\"$USER_HOME$/work/shop\">\n          <value><RecentProjectMetaInfo "
        "/></value>\n        </entry>\n      </map>\n    </option>\n  </component>\n</application>\n");
    scanned = QStringList { api, cli, plots, box, shop } + members;
    makeModel();
    ASSERT_TRUE(refreshed());

    for (const QString& kept : { api, cli, plots }) {
        ASSERT_TRUE(entry(kept)) << kept.toStdString();
        EXPECT_EQ(entry(kept)->candidate.projectsFolder, home.filePath("dev")) << kept.toStdString();
    }
    ASSERT_TRUE(entry(zephyr));
    EXPECT_EQ(entry(zephyr)->candidate.workspaceTool, "west");
    EXPECT_EQ(model->workspaceText(entry(zephyr)->candidate),
        "zephyrproject is a west workspace: its repositories name each other by their places in it, so they "
        "move together, never apart.");
    for (const QString& member : members)
        EXPECT_FALSE(entry(member)) << member.toStdString() << " is never split from its workspace";
    ASSERT_TRUE(entry(box) && entry(box)->status.isReady());
    EXPECT_EQ(model->outsideRecordsText(entry(box)->candidate),
        "~/.vagrant.d/data/machine-index/index (Vagrant's machine index) names box by its path: after the "
        "move it still names ~/vm/box. A Vagrant machine runs from box: halt it (vagrant halt) before the "
        "move.");
    EXPECT_EQ(model->outsideRecordsText(entry(shop)->candidate),
        "~/.config/JetBrains/CLion2024.1/options/recentProjects.xml (CLion2024.1's recent projects) names "
        "shop by its path: after the move it still names ~/work/shop.");

    // zephyrproject and box count as scattered yet are not ticked, so being scattered does not by
    // itself select an entry. The three projects under dev are neither ticked nor scattered.
    EXPECT_EQ(model->selectedSources(), QSet<QString>({ shop, site }))
        << "only the scattered projects, with nothing running from them";
    QStringList scattered;
    for (const OrganizeEntry& ready : model->scatteredEntries())
        scattered << ready.candidate.path;
    for (const QString& kept : { api, cli, plots })
        EXPECT_FALSE(scattered.contains(kept)) << kept.toStdString();
    EXPECT_TRUE(scattered.contains(zephyr) && scattered.contains(box) && scattered.contains(shop));
}

TEST_F(OrganizeHome, ALinkInTheProjectsFolderBackToItselfKeepsTheOrphansSuggestion)
{
    scanned << home.writeFile("Code/widget/package.json", "{}").section('/', 0, -2);
    // The link points at the folder it lies in, so a search that follows links blindly would walk
    // Code/cycle/cycle and so on, and could give up before it finds widget.
    ASSERT_TRUE(QFile::link(".", home.filePath("Code/cycle")));
    makeModel();
    ASSERT_TRUE(refreshed());
    QStringList lost;
    for (const OrphanedHistory& orphan : model->orphans())
        lost << orphan.missingPath + " -> " + orphan.suggestion.value_or("none");
    EXPECT_TRUE(lost.contains(lostWidget + " -> " + code() + "/widget")) << lost.join('\n').toStdString();
}

TEST_F(OrganizeHome, GroupsChosenByHandTickTheProjectWhenItCanMoveThere)
{
    makeModel();
    ASSERT_TRUE(refreshed());
    model->toggle(site);
    model->setGroup("mine", site);
    EXPECT_EQ(entry(site)->destination(), code() + "/mine/site");
    EXPECT_TRUE(model->selectedSources().contains(site));
    // Made after the refresh, so setGroup() has to look at the disk again to see that the place is
    // taken. shop was unticked just before and stays so, as it cannot move there.
    home.makeDir("Code/taken/shop");
    model->toggle(shop);
    model->setGroup("taken", shop);
    EXPECT_EQ(entry(shop)->status, OrganizeStatus { OrganizeStatus::DestinationTaken {} });
    EXPECT_FALSE(model->selectedSources().contains(shop));
    // The layout is by agent already, but setting it still drops the groups chosen by hand, and
    // site goes back to codex.
    model->setLayout(OrganizeLayout::byAgent);
    EXPECT_TRUE(model->groupOverrides().isEmpty());
    EXPECT_EQ(entry(site)->destination(), code() + "/codex/site");
}

TEST_F(OrganizeHome, TheSingleProjectPlanSkipsTheProjectsFolderAndIgnoresAGroupWhenFlat)
{
    makeModel();
    // Neither the projects folder itself nor a project already in place has a destination. No
    // refresh comes before, so a single plan does not need the list of entries.
    EXPECT_EQ(model->destination(code()), std::nullopt);
    EXPECT_EQ(model->destination(tool), std::nullopt);
    // Code2 begins with the same letters as Code but lies beside it, so a plain prefix test would
    // wrongly skip it.
    home.makeDir("Code2");
    EXPECT_NE(model->destination(home.filePath("Code2")), std::nullopt);
    EXPECT_EQ(model->destination(shop)->destination(), code() + "/claude/shop");
    EXPECT_EQ(model->destination(shop, QString("other"))->destination(), code() + "/other/shop");
    model->setLayout(OrganizeLayout::flat);
    EXPECT_EQ(model->destination(shop, QString("other"))->destination(), code() + "/shop");
}

TEST_F(OrganizeHome, AddingFoldersByHand)
{
    makeModel();
    ASSERT_TRUE(refreshed());
    // Waits for the answer of addFolder(): no value means the folder was accepted, a text says why
    // it can't be gathered.
    auto answer = [this](const QString& path) {
        auto future = model->addFolder(path);
        EXPECT_TRUE(settle([&] { return future.isFinished(); }));
        return future.result();
    };
    EXPECT_EQ(
        answer(home.path()), "Your home folder itself cannot be moved. Choose a project folder inside it.");
    EXPECT_TRUE(model->manualFolders().isEmpty());
    home.makeDir("misc/sketch");
    EXPECT_EQ(answer(home.filePath("misc/sketch")), std::nullopt);
    EXPECT_EQ(answer(home.filePath("misc/sketch")), std::nullopt);
    EXPECT_EQ(model->manualFolders(), QStringList { home.filePath("misc/sketch") });
    EXPECT_TRUE(model->selectedSources().contains(home.filePath("misc/sketch")));
    EXPECT_EQ(answer(shop + "/src"),
        "src is inside shop, which is already listed and moves with everything in it.");
    EXPECT_EQ(answer(dots),
        "env is listed but cannot move: ~/.zshrc points into it; moving it would break your "
        "terminal setup.");
}

TEST_F(OrganizeHome, ARefreshAskedWhileOneRunsIsDroppedButTheOneAfterAChangeFollows)
{
    makeModel();
    QSignalSpy changes(model.get(), &OrganizeModel::changed);
    int refreshes = 0;
    // The signal may come for more than the end of a refresh, so the lambda counts the change from
    // refreshing to not refreshing. `was` is its own state and survives between calls, which is
    // why it is mutable.
    QObject::connect(model.get(), &OrganizeModel::changed, model.get(), [&, was = false]() mutable {
        if (was && !model->isRefreshing()) ++refreshes;
        was = model->isRefreshing();
    });
    model->refresh();
    EXPECT_TRUE(model->refresh().isFinished()) << "dropped";
    ASSERT_TRUE(idle());
    EXPECT_EQ(refreshes, 1);

    // One refresh is counted so far. This one may have read the disk before the change, so
    // afterFilesystemChange() cannot be dropped like a plain refresh(); it waits and runs another,
    // which makes three.
    model->refresh();
    const QFuture<void> after = model->afterFilesystemChange();
    EXPECT_FALSE(after.isFinished());
    ASSERT_TRUE(settle([&] { return after.isFinished(); }));
    EXPECT_EQ(refreshes, 3) << "the change's refresh followed the one under way";
}

TEST_F(OrganizeHome, AModuleInGosCacheThatAScanListedIsNeitherListedNorTicked)
{
    const QString module
        = home.writeFile("go/pkg/mod/github.com/acme/widget@v1.2.0/go.mod", "module acme/widget\n")
              .section('/', 0, -2);
    scanned = { module, shop };
    makeModel();
    ASSERT_TRUE(refreshed());
    EXPECT_FALSE(entry(module));
    EXPECT_TRUE(model->selectedSources().contains(shop)) << "a scanned project is still ticked";
    auto picked = model->addFolder(module);
    ASSERT_TRUE(settle([&] { return picked.isFinished(); }));
    EXPECT_EQ(picked.result(), "widget@v1.2.0 can't be gathered: it lies in Go's module cache ~/go/pkg/mod.");
    EXPECT_TRUE(model->manualFolders().isEmpty());
    EXPECT_FALSE(entry(module));

    // The cache now lies inside the projects folder, a second way in which the module could come
    // into the list.
    model->setDestinationRoot(home.filePath("go"));
    ASSERT_TRUE(refreshed());
    EXPECT_FALSE(entry(module)) << "with the projects folder at ~/go";
    EXPECT_FALSE(model->selectedSources().contains(module));
}

TEST_F(OrganizeHome, ARunMovesJournalsToastsAndUndoesWithHistory)
{
    makeModel();
    ASSERT_TRUE(refreshed());
    const QStringList rowsBefore = codexRows();
    model->organize(model->selectedEntries());
    EXPECT_TRUE(model->isRunning());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QFileInfo::exists(code() + "/claude/shop/README.md"));
    EXPECT_TRUE(QFileInfo::exists(code() + "/codex/site/README.md"));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("work"))) << "emptied source folders go to the Trash";
    EXPECT_EQ(toast(), "Moved 2 projects. Claude Code history followed, 1 Codex thread followed.");
    EXPECT_TRUE(model->failures().isEmpty()) << model->failures().join('\n').toStdString();
    ASSERT_EQ(model->runs().size(), 1);
    // The journal is read again from disk, so this shows that the run was saved and not only held
    // in memory.
    EXPECT_EQ(OrganizeJournal::in(home.path()).load().runs, model->runs());
    // The thread worked in the web folder inside site: the leading part of its path is replaced
    // and /web stays.
    EXPECT_TRUE(codexRows().contains("t1|" + code() + "/codex/site/web"));
    // Claude Code keeps a project's history in a folder named after the project's path, so the
    // history must now lie under the new path's key.
    EXPECT_TRUE(QFileInfo::exists(
        home.filePath(".claude/projects/" + AgentRelinker::claudeProjectKey(code() + "/claude/shop"))));
    EXPECT_FALSE(entry(shop)) << "the closing refresh sees the moved folders";

    model->undoLastRun();
    ASSERT_TRUE(idle());
    EXPECT_EQ(toast(), "Undone: 2 projects are back where they were.");
    EXPECT_TRUE(QFileInfo::exists(shop + "/README.md"));
    EXPECT_TRUE(QFileInfo::exists(site + "/README.md"));
    EXPECT_TRUE(QDir(home.dataHome() + "/Trash/files")
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << "the emptied folder the run trashed came back out of the Trash";
    EXPECT_EQ(codexRows(), rowsBefore);
    EXPECT_TRUE(model->runs().isEmpty());
    EXPECT_TRUE(OrganizeJournal::in(home.path()).load().runs.isEmpty());
}

// The sentence is longer than a toast's two lines: it stays whole on the notice bar.
TEST_F(OrganizeHome, AUserFolderTheRunLeftEmptyStaysAndTheNoticeBarSaysSo)
{
    // The invoice project is what fills Downloads, so moving it leaves the folder empty. An
    // emptied source folder such as ~/work goes to the Trash, but the user's Downloads has to
    // stay.
    const QString app = addRepository("Downloads/invoice", "git@example.org:acme/invoice.git");
    scanned = { app };
    makeModel();
    ASSERT_TRUE(refreshed());
    const vellumtide::OrganizeEntry* found = entry(app);
    ASSERT_NE(found, nullptr);
    model->organize({ *found });
    ASSERT_TRUE(idle());
    EXPECT_FALSE(QFileInfo::exists(app));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Downloads")));
    EXPECT_EQ(toast(), "Moved 1 project. No agent history to update.");
    EXPECT_EQ(toasts.notices(),
        QStringList { "~/Downloads was left empty and stays: it is your Downloads folder." });
}

// The notice of the folders a run left empty goes with the undo that fills them again; one an undo left
// empty (its project held back: a program works in it) is still said.
TEST_F(OrganizeHome, AnUndoTakesBackTheNoticeOfTheFoldersItFills)
{
    const QString invoice = addRepository("Downloads/invoice", "git@example.org:acme/invoice.git");
    const QString slides = addRepository("Desktop/slides", "git@example.org:acme/slides.git");
    scanned = { invoice, slides };
    makeModel();
    ASSERT_TRUE(refreshed());
    ASSERT_TRUE(entry(invoice) && entry(slides));
    model->organize({ *entry(invoice), *entry(slides) });
    ASSERT_TRUE(idle());
    const QString desktop = "~/Desktop was left empty and stays: it is your Desktop folder.";
    const QString downloads = "~/Downloads was left empty and stays: it is your Downloads folder.";
    // The run says both in one notice, the sentences joined by a space, so the undo has to shorten
    // that notice and can't just remove a whole one.
    ASSERT_EQ(toasts.notices(), QStringList { desktop + ' ' + downloads });
    ASSERT_EQ(model->runs().size(), 1);
    // The undo moves from the new place to the old one, so the process has to sit in the
    // destination of the recorded move.
    for (const vellumtide::MoveRecord& move : model->runs().constFirst().moves)
        if (move.source == slides) keepBusy(move.destination);

    model->undoLastRun();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QFileInfo::exists(invoice + "/README.md"));
    EXPECT_FALSE(QFileInfo::exists(slides)) << "held back while sleep works in it";
    EXPECT_EQ(toasts.notices(), QStringList { desktop });

    sleeper.kill();
    sleeper.waitForFinished();
    model->undoLastRun();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QFileInfo::exists(slides + "/README.md"));
    EXPECT_EQ(toasts.notices(), QStringList {});
}

TEST_F(OrganizeHome, AtStartUpARunCutShortIsToldOnceAndItsUndoCountsOnlyWhatMoved)
{
    const QString movedShop = code() + "/claude/shop";
    const QString movedSite = code() + "/codex/site";
    const QString emptyGroup = home.makeDir("Code/local");
    home.makeDir("Code/claude");
    home.makeDir("Code/codex");
    // Renaming by hand leaves the disk as a stopped run would: two projects moved, the third still
    // in its old place with only its group folder made.
    ASSERT_TRUE(QDir().rename(shop, movedShop));
    ASSERT_TRUE(QDir().rename(site, movedSite));
    // The third record names a destination that doesn't exist and, as a folder the run created,
    // its empty group. At start-up the model drops this record and removes the folder.
    const OrganizeRun cut { QUuid::createUuid(), QDateTime::currentDateTimeUtc(),
        { { shop, movedShop, {}, {}, true, false, false, false },
            { site, movedSite, {}, {}, true, true, false, false },
            { busy, emptyGroup + "/app", {}, { emptyGroup }, true, true, false, false } },
        {}, 3 };
    // Saved before the model is made, because the model reads the journal and puts the run in
    // order as it starts.
    OrganizeJournal::in(home.path()).save({ cut });

    makeModel();
    EXPECT_EQ(toast(), "Mossgate Dadov was stopped while moving 3 projects. 2 moved; Undo puts them back.");
    ASSERT_EQ(model->runs().size(), 1);
    EXPECT_EQ(model->runs().constFirst().moves.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(emptyGroup)) << "the folder made for a project that never moved";
    EXPECT_EQ(OrganizeJournal::in(home.path()).load().runs, model->runs());
    ToastCenter later;
    OrganizeModel again(&later, options());
    EXPECT_EQ(later.current(), std::nullopt) << "said once";

    model->undoLastRun();
    ASSERT_TRUE(idle());
    EXPECT_EQ(toast(), "Undone: 2 projects are back where they were.");
    EXPECT_TRUE(QFileInfo::exists(shop + "/README.md"));
    EXPECT_TRUE(QFileInfo::exists(site + "/README.md"));
    EXPECT_TRUE(QFileInfo::exists(busy + "/package.json"));
    EXPECT_TRUE(model->runs().isEmpty());
}

TEST_F(OrganizeHome, ARunWhoseMovesAllFailShowsNoToastAndListsEveryFailure)
{
    makeModel();
    ASSERT_TRUE(refreshed());
    // The entries are copied while both places are still free. The folders made next turn the plan
    // stale, so the run has to check each destination again.
    const QList<OrganizeEntry> selected = model->selectedEntries();
    home.makeDir("Code/claude/shop");
    home.makeDir("Code/codex/site");
    model->organize(selected);
    ASSERT_TRUE(idle());
    EXPECT_EQ(toast(), "");
    EXPECT_TRUE(model->runs().isEmpty());
    // The replacement turns ~/Code into the full path, as the failures name the taken destination
    // in full but the source with the tilde.
    EXPECT_EQ(model->failures(),
        QStringList({ "~/work/shop: ~/Code/claude/shop already exists.",
                        "~/old/site: ~/Code/codex/site already exists." })
            .replaceInStrings("~/Code", code()));
}

TEST_F(OrganizeHome, ASingleMoveRechecksWithAFreshProcessListing)
{
    makeModel();
    ASSERT_TRUE(refreshed());
    QString selected;
    model->selectAfterMove = [&selected](const QString& path) { selected = path; };
    // A copy of the plan from before the process starts. The same copy is refused while sleep runs
    // and succeeds after it is killed, so the decision rests on a new listing and not on the
    // status in the plan.
    const OrganizeEntry planned = *model->destination(shop);
    keepBusy(shop);
    model->move(planned);
    ASSERT_TRUE(idle());
    EXPECT_EQ(model->failures(), QStringList { "shop cannot move: sleep is running inside it." });
    EXPECT_TRUE(selected.isEmpty());
    sleeper.kill();
    sleeper.waitForFinished();

    model->move(planned);
    ASSERT_TRUE(idle());
    EXPECT_EQ(selected, code() + "/claude/shop");
    EXPECT_TRUE(QFileInfo::exists(code() + "/claude/shop"));
    EXPECT_EQ(toast(), "Moved 1 project. Claude Code history followed.");
}

TEST_F(OrganizeHome, ARelinkIsJournaledAndUndoneLikeARun)
{
    makeModel();
    ASSERT_TRUE(refreshed());
    // A relink moves no folder: it points the history of the missing notes at renamed. It still
    // takes the model's single place for running work, so the next call returns a finished future
    // and does nothing.
    model->relink(lostNotes, renamed);
    EXPECT_TRUE(model->isRunning()) << "one disk-changing operation at a time";
    EXPECT_TRUE(model->relink(lostWidget, renamed).isFinished()) << "a second one is ignored";
    // Waiting for the recorded run and not for idle lets the loop below look at the orphans before
    // the closing refresh has ended.
    ASSERT_TRUE(settle([this] { return model->runs().size() == 1; }));
    for (const OrphanedHistory& orphan : model->orphans())
        EXPECT_NE(orphan.missingPath, lostNotes) << "gone at once, before the refresh ends";
    EXPECT_EQ(toast(), "notes: Claude Code history followed, now at ~/notes2.");
    ASSERT_TRUE(idle());
    const auto journal = OrganizeJournal::in(home.path()).load().runs;
    ASSERT_EQ(journal.size(), 1);
    EXPECT_FALSE(journal.constFirst().moves.constFirst().movedFolder);
    EXPECT_TRUE(
        QFileInfo::exists(home.filePath(".claude/projects/" + AgentRelinker::claudeProjectKey(renamed))));

    model->undoLastRun();
    ASSERT_TRUE(idle());
    EXPECT_EQ(toast(), "Undone: history for 1 project points to the old location again.");
    EXPECT_TRUE(
        QFileInfo::exists(home.filePath(".claude/projects/" + AgentRelinker::claudeProjectKey(lostNotes))));
}

TEST_F(OrganizeHome, ARelinkWhoseOldFolderIsBackIsRefusedAndKeepsTheOrphan)
{
    makeModel();
    ASSERT_TRUE(refreshed());
    // The folder comes back after the refresh, so the orphan list is out of date and relink() must
    // look at the disk itself.
    home.makeDir("notes");
    model->relink(lostNotes, renamed);
    ASSERT_TRUE(idle());
    EXPECT_EQ(model->failures(), QStringList { lostNotes + " still exists; move it instead." });
    EXPECT_TRUE(model->runs().isEmpty());
    EXPECT_TRUE(std::any_of(model->orphans().cbegin(), model->orphans().cend(),
        [this](const OrphanedHistory& orphan) { return orphan.missingPath == lostNotes; }));
}

TEST_F(OrganizeHome, AJournalThatCannotBeSavedRefusesTheRelinkInWords)
{
    makeModel();
    ASSERT_TRUE(refreshed());
    // A file where the application's folder should be: the journal's folder can't be made.
    home.writeFile(home.supportFolder(), "not a folder");
    model->relink(lostNotes, renamed);
    ASSERT_TRUE(idle());
    ASSERT_EQ(model->failures().size(), 1);
    EXPECT_TRUE(model->failures().constFirst().startsWith("Nothing was relinked: "))
        << model->failures().constFirst().toStdString();
    EXPECT_TRUE(model->runs().isEmpty());
    // The history still lies under the old path's key: without a journal entry there would be
    // nothing to undo from, so no history is touched when the run can't be saved.
    EXPECT_TRUE(
        QFileInfo::exists(home.filePath(".claude/projects/" + AgentRelinker::claudeProjectKey(lostNotes))));
}

TEST_F(OrganizeHome, AnUndoWhoseRelinkWaitsOnCodexSaysWhatStayedAndTheNextUndoFinishesIt)
{
    auto relinker
        = std::make_shared<AgentRelinker>(AgentLocations(home.path()), vellumtide::test::noAgentRunning());
    // A short limit, so the undo gives up on the locked database after 50 ms and the test doesn't
    // wait long. The relinker is made non-const here to set it; the options hold it as const.
    relinker->codexBusyTimeoutMs = 50;
    OrganizeModel::Options given = options();
    given.relinker = relinker;
    model = makeModel(given);
    ASSERT_TRUE(refreshed());
    const QStringList rowsBefore = codexRows();
    model->organize({ *entry(shop), *entry(site) });
    ASSERT_TRUE(idle());

    vellumtide::test::SQLiteFixture lock(home.filePath(vellumtide::test::codexDatabase));
    // BEGIN IMMEDIATE takes SQLite's write lock at once, before any statement writes. Other
    // connections can't write until COMMIT but can still read, which the codexRows() check under
    // the lock depends on.
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE"));
    model->undoLastRun();
    ASSERT_TRUE(idle());
    EXPECT_EQ(model->failures(),
        QStringList { "site is back at ~/old/site, but its agent history still points to ~/Code/codex/site: "
                      "Codex is busy with its database. Undo again when it has finished." });
    // Both folders are back; the history held back is said apart.
    EXPECT_EQ(toast(),
        "Undone: 2 projects are back where they were, history for 1 project still points to the new "
        "location.");
    EXPECT_TRUE(QFileInfo::exists(shop + "/README.md"));
    EXPECT_TRUE(QFileInfo::exists(site + "/README.md"));
    // The run stays in the journal because one history is still to be put back; it is what the
    // next undo works from.
    ASSERT_EQ(model->runs().size(), 1);
    EXPECT_EQ(OrganizeJournal::in(home.path()).load().runs, model->runs());
    EXPECT_TRUE(codexRows().contains("t1|" + code() + "/codex/site/web"));

    ASSERT_TRUE(lock.exec("COMMIT"));
    model->undoLastRun();
    ASSERT_TRUE(idle());
    EXPECT_EQ(toast(), "Undone: history for 1 project points to the old location again.");
    EXPECT_TRUE(model->failures().isEmpty()) << model->failures().join('\n').toStdString();
    EXPECT_TRUE(model->runs().isEmpty());
    EXPECT_EQ(codexRows(), rowsBefore);
}

TEST_F(OrganizeHome, WhileUndoWaitsOnALockedCodexDatabaseTheEventLoopTurns)
{
    makeModel();
    ASSERT_TRUE(refreshed());
    model->organize({ *entry(site) });
    ASSERT_TRUE(idle());
    ASSERT_EQ(model->runs().size(), 1);

    vellumtide::test::SQLiteFixture lock(home.filePath(vellumtide::test::codexDatabase));
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE"));
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&turns] { ++turns; });
    // An interval of 0 fires each time the event loop comes round, so `turns` counts its passes.
    ticker.start(0);
    model->undoLastRun();
    // undoLastRun() has returned while the lock is still held, so the wait does not happen inside
    // the call. Twenty turns with the run still going then show that the loop wasn't held up.
    ASSERT_TRUE(model->isRunning());
    ASSERT_TRUE(settle([&turns] { return turns >= 20; }));
    EXPECT_TRUE(model->isRunning()) << "the undo still waits for the database";
    ASSERT_TRUE(lock.exec("COMMIT"));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QFileInfo::exists(site + "/README.md"));
    EXPECT_EQ(codexRows().filter("t1|").constFirst(), "t1|" + site + "/web");
}

} // namespace
