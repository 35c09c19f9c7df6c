/*
 * Moves projects by way of the Move button, its context submenu and the confirmation alert, on
 * real folders in a temporary home. Triggering a move entry only sets the model's pending move;
 * the alert object made in SetUp shows it, its confirm button starts the run, and cancelling drops
 * it. The run goes on after the click, so tests wait for it to start and then for the model to be
 * idle before they look at the disk or the toast. The helpers find entries by text and alerts by
 * object name, so renaming either in the widgets breaks them.
 */
#include "app/organize/OrganizeSessionTesting.h"

#include "organize/MoveProjectMenu.h"
#include "organize/PendingMoveAlert.h"

#include "support/WidgetTesting.h"

#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

namespace {

// The fixture home with a scan session that found its projects, and a window with the pending-move alert.
class MoveProjectMenuTest : public OrganizeSessionHome {
protected:
    void SetUp() override
    {
        // The base class sets up the folders, model and session used below, so it must run first.
        OrganizeSessionHome::SetUp();
        shopProject = makeProject(shop);
        toolProject = makeProject(tool);
        scanFinding({ shopProject, toolProject });
        window.resize(700, 500);
        window.show();
        // The window is passed as parent and owns the object; `alert` looks for message boxes
        // among that window's children.
        new PendingMoveAlert(*model, *session, &window);
    }

    // The texts of a menu's entries as it shows them when opened; submenus as "title >".
    static QStringList entries(QMenu& menu)
    {
        // Emitting the signal runs the slots that fill the menu without opening a popup, so a menu
        // kept from earlier shows the model's present state.
        Q_EMIT menu.aboutToShow();
        QStringList texts;
        for (const QAction* action : menu.actions())
            texts << (action->isSeparator() ? QString("---")
                                            : action->text() + (action->menu() ? " >" : "")
                        + (action->isEnabled() ? "" : " (disabled)"));
        return texts;
    }

    QAction* action(QMenu& menu, const QString& text)
    {
        Q_EMIT menu.aboutToShow();
        for (QAction* found : menu.actions())
            if (found->text() == text) return found;
        // The top level is searched first and wins over a submenu entry of the same text. Submenus
        // are read as the parent's signal left them; their own aboutToShow is not emitted.
        for (QAction* found : menu.actions())
            if (found->menu())
                for (QAction* inner : found->menu()->actions())
                    if (inner->text() == text) return inner;
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }

    QMessageBox* alert(const QString& name)
    {
        QMessageBox* box = nullptr;
        // An EXPECT and not an ASSERT, because ASSERT macros need a function returning void. After
        // a timeout the failure is recorded and the last box found, or null, is returned, so
        // callers assert the pointer themselves.
        EXPECT_TRUE(settle([&] { return (box = window.findChild<QMessageBox*>(name)) && box->isVisible(); }))
            << name.toStdString();
        return box;
    }

    Project shopProject;
    Project toolProject;
    QWidget window;
};

TEST_F(MoveProjectMenuTest, OffersThePlannedFolderTheOtherGroupsAndTheOrganizePage)
{
    MoveProjectMenu button(*model, *session, shopProject, false);
    EXPECT_EQ(button.button()->text(), "Move");
    QMenu* menu = button.button()->menu();
    EXPECT_EQ(entries(*menu),
        QStringList({ "Move to ~/Code/claude", "Move to Another Folder >", "---",
            "Change the Projects Folder in Organize…" }));
    QStringList others;
    for (const QAction* other : child<QMenu>(*menu, "moveToAnotherFolderMenu")->actions())
        others << other->text();
    // The group of the first entry, claude, is left out here, so no destination is offered twice.
    EXPECT_EQ(others,
        QStringList(
            { "~/Code/antigravity", "~/Code/codex", "~/Code/cursor", "~/Code/other", "~/Code/vscode" }));

    action(*menu, "Change the Projects Folder in Organize…")->trigger();
    EXPECT_EQ(session->selection(), SidebarSelection(SidebarSelection::Kind::organize));

    // Without groups a project has one possible place, so the submenu goes and the first entry
    // names ~/Code alone. The menu is the same object as before.
    model->setLayout(OrganizeLayout::flat);
    EXPECT_EQ(
        entries(*menu), QStringList({ "Move to ~/Code", "---", "Change the Projects Folder in Organize…" }));

    // A project that already lies where the layout would put it keeps its first entry, but
    // disabled and worded differently.
    QMenu* inside = MoveProjectMenu::contextSubmenu(*model, *session, toolProject, &window);
    EXPECT_EQ(inside->title(), "Move to");
    EXPECT_EQ(entries(*inside),
        QStringList({ "Already in ~/Code (disabled)", "---", "Change the Projects Folder in Organize…" }));
}

TEST_F(MoveProjectMenuTest, AnotherGroupIsPlannedAgainAndTheAlertMovesIt)
{
    session->setSelection(SidebarSelection::project(shopProject.id));
    QMenu* menu = MoveProjectMenu::contextSubmenu(*model, *session, shopProject, &window);
    action(*menu, "~/Code/other")->trigger();
    ASSERT_TRUE(model->pendingMove());
    // The choice replaces the group of the first plan: ~/Code/claude/shop becomes
    // ~/Code/other/shop.
    EXPECT_EQ(model->pendingMove()->destination(), code() + "/other/shop");
    QMessageBox* confirm = alert("pendingMoveAlert");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Move shop?");
    EXPECT_EQ(confirm->informativeText(),
        "It moves to ~/Code/other/shop. Claude Code and Codex history, project settings and MCP servers "
        "follow it. Undo Last Run in Organize puts it back.");
    saveScreenshot(*confirm, "organize-pending-move-alert");
    child<QPushButton>(*confirm, "pendingMoveConfirmButton")->click();
    EXPECT_EQ(model->pendingMove(), std::nullopt);
    // Waiting for the run to start comes first: an idle check made too early could pass before the
    // run has begun and look at an unmoved folder.
    ASSERT_TRUE(settle([this] { return model->isRunning(); }));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QFileInfo::exists(code() + "/other/shop/README.md"));
    EXPECT_EQ(toast(), "Moved 1 project. Claude Code history followed.");
}

// A single move says what the sheet says of worktrees and environments, and mends the worktree's links.
TEST_F(MoveProjectMenuTest, TheAlertNamesTheWorktreeItMendsAndTheEnvironmentItBreaks)
{
    // A linked worktree and its repository name each other by path, so moving the repository cuts
    // the link unless it is mended.
    const QString fix = home.filePath("shop-fix");
    QProcess git;
    git.start("/usr/bin/git", { "-C", shop, "worktree", "add", "-b", "fix", fix });
    ASSERT_TRUE(git.waitForFinished(30'000));
    ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
    // This file is what marks a folder as a Python virtual environment.
    home.writeFile("work/shop/venv/pyvenv.cfg", "home = /usr/bin\n");
    ASSERT_TRUE(refreshed());
    MoveProjectMenu button(*model, *session, shopProject, false);
    action(*button.button()->menu(), "Move to ~/Code/claude")->trigger();
    QMessageBox* confirm = alert("pendingMoveAlert");
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->informativeText().endsWith(
        "Undo Last Run in Organize puts it back. shop shares its git repository with ~/shop-fix: after the "
        "move git's own \"git worktree repair\" mends the links between them, and again on undo; where it "
        "can't, shop goes back where it was. The environment venv of shop holds absolute paths, so the "
        "move breaks it: recreate it after the move."))
        << confirm->informativeText().toStdString();
    child<QPushButton>(*confirm, "pendingMoveConfirmButton")->click();
    ASSERT_TRUE(settle([this] { return model->isRunning(); }));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(model->failures().isEmpty()) << model->failures().join('\n').toStdString();
    // git status in the worktree needs the link to the repository, so exit code 0 shows that it
    // now leads to the moved folder.
    git.start("/usr/bin/git", { "-C", fix, "status", "--porcelain" });
    ASSERT_TRUE(git.waitForFinished(30'000));
    EXPECT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
}

// A module of a west workspace moved from its page moves with its workspace, as Organize moves it, and the
// entry and the alert say so: `west update` would clone a module taken out again in its old place. The
// workspace is known before Organize has looked at the home, and after.
TEST_F(MoveProjectMenuTest, AWestModuleMovesWithItsWholeWorkspace)
{
    const QString zephyr = home.filePath("zephyrproject");
    home.writeFile("zephyrproject/.west/config", "[manifest]\npath = zephyr\nfile = west.yml\n");
    addRepository("zephyrproject/zephyr", "https://example.org/zephyr.git");
    const QString nordic
        = addRepository("zephyrproject/modules/hal/nordic", "https://example.org/nordic.git");
    home.writeFile("zephyrproject/modules/hal/nordic/README.md", "an uncommitted patch\n");
    const Project nordicProject = makeProject(nordic);
    // Only the module is listed as scanned. The workspace has to be found from the `.west` folder
    // further up its path, in the folder three levels above nordic.
    scanned = { nordic };
    MoveProjectMenu button(*model, *session, nordicProject, false);
    for (const bool afterRefresh : { false, true }) {
        if (afterRefresh) {
            ASSERT_TRUE(refreshed());
        }
        EXPECT_EQ(entries(*button.button()->menu()).constFirst(), "Move zephyrproject to ~/Code/other")
            << (afterRefresh ? "after a refresh" : "before any");
    }
    action(*button.button()->menu(), "Move zephyrproject to ~/Code/other")->trigger();
    QMessageBox* confirm = alert("pendingMoveAlert");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Move zephyrproject?");
    EXPECT_EQ(confirm->informativeText(),
        "It moves to ~/Code/other/zephyrproject. Claude Code and Codex history, project settings and MCP "
        "servers follow it. Undo Last Run in Organize puts it back. zephyrproject is a west workspace: its "
        "repositories name each other by their places in it, so they move together, never apart.");
    child<QPushButton>(*confirm, "pendingMoveConfirmButton")->click();
    ASSERT_TRUE(settle([this] { return model->isRunning(); }));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(model->failures().isEmpty()) << model->failures().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(zephyr));
    // The uncommitted text shows that the working tree itself was moved and not fetched or checked
    // out again.
    QFile moved(code() + "/other/zephyrproject/modules/hal/nordic/README.md");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "an uncommitted patch\n");
    EXPECT_TRUE(QFileInfo::exists(code() + "/other/zephyrproject/.west/config"));
}

// A single move names the records outside the project that Organize names: Vagrant's index, and the
// machine that runs from it.
TEST_F(MoveProjectMenuTest, TheAlertNamesVagrantsIndexAndTheMachineRunningFromTheProject)
{
    const QString box = addRepository("vm/box", "git@example.org:me/box.git");
    home.writeFile("vm/box/Vagrantfile", "Vagrant.configure(\"2\") do |config|\nend\n");
    // The index names the project twice, as the place of the machine's data and as the
    // Vagrantfile's folder; its `running` state is what calls for the sentence about halting.
    home.writeFile(".vagrant.d/data/machine-index/index",
        ("{\"version\":1,\"machines\":{\"5a1f\":{\"local_data_path\":\"" + box
            + "/.vagrant\",\"name\":\"default\",\"provider\":\"virtualbox\",\"state\":\"running\","
              "\"vagrantfile_path\":\""
            + box + "\"}}}")
            .toUtf8());
    scanned = { box };
    ASSERT_TRUE(refreshed());
    MoveProjectMenu button(*model, *session, makeProject(box), false);
    action(*button.button()->menu(), "Move to ~/Code/other")->trigger();
    QMessageBox* confirm = alert("pendingMoveAlert");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Move box?");
    EXPECT_TRUE(confirm->informativeText().endsWith(
        "Undo Last Run in Organize puts it back. ~/.vagrant.d/data/machine-index/index (Vagrant's machine "
        "index) names box by its path: after the move it still names ~/vm/box. A Vagrant machine runs from "
        "box: halt it (vagrant halt) before the move."))
        << confirm->informativeText().toStdString();
    child<QPushButton>(*confirm, "pendingMoveCancelButton")->click();
    EXPECT_TRUE(QFileInfo::exists(box + "/Vagrantfile"));
}

// Cancel is the alert's default button: Return presses it as a click does.
TEST_F(MoveProjectMenuTest, CancelOrReturnLeavesTheDiskAndThePendingMoveAlone)
{
    for (const bool byReturn : { true, false }) {
        MoveProjectMenu button(*model, *session, shopProject, false);
        action(*button.button()->menu(), "Move to ~/Code/claude")->trigger();
        // QPointer turns null when the box is deleted. The wait at the end of the pass relies on
        // it: a box still alive would be found by name in the next pass and taken for the new
        // alert.
        QPointer<QMessageBox> confirm = alert("pendingMoveAlert");
        ASSERT_TRUE(confirm);
        if (byReturn)
            QTest::keyClick(confirm, Qt::Key_Return);
        else
            child<QPushButton>(*confirm, "pendingMoveCancelButton")->click();
        EXPECT_EQ(model->pendingMove(), std::nullopt) << (byReturn ? "Return" : "Cancel");
        // A run started by mistake could still be queued, so it gets a chance to show before the
        // checks.
        drainWork();
        EXPECT_FALSE(model->isRunning()) << (byReturn ? "Return" : "Cancel");
        EXPECT_TRUE(QFileInfo::exists(shop + "/README.md")) << (byReturn ? "Return" : "Cancel");
        ASSERT_TRUE(QTest::qWaitFor([&confirm] { return !confirm; }));
    }
}

TEST_F(MoveProjectMenuTest, ABusyProjectRaisesCouldNotMoveAwayFromTheOrganizePage)
{
    session->setSelection(SidebarSelection(SidebarSelection::Kind::overview));
    MoveProjectMenu button(*model, *session, shopProject, false);
    action(*button.button()->menu(), "Move to ~/Code/claude")->trigger();
    // The process starts only after the plan was made, so the menu could still offer the move and
    // the check at the time of the move has to catch it.
    keepBusy(shop);
    QMessageBox* confirm = alert("pendingMoveAlert");
    ASSERT_TRUE(confirm);
    child<QPushButton>(*confirm, "pendingMoveConfirmButton")->click();
    QMessageBox* failed = alert("couldNotMoveAlert");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text(), "Could not move the project");
    EXPECT_EQ(failed->informativeText(), "shop cannot move: sleep is running inside it.");
    EXPECT_TRUE(QFileInfo::exists(shop + "/README.md"));
    saveScreenshot(*failed, "organize-could-not-move-alert");

    session->setSelection(SidebarSelection(SidebarSelection::Kind::organize));
    // Showing the Organize page closes the alert but keeps the failures in the model; leaving the
    // page raises it again, and dismissing it there empties the list.
    EXPECT_TRUE(settle([&] { return !window.findChild<QMessageBox*>("couldNotMoveAlert"); }))
        << "the Organize page shows the failures itself";
    EXPECT_FALSE(model->failures().isEmpty());
    session->setSelection(SidebarSelection(SidebarSelection::Kind::overview));
    failed = alert("couldNotMoveAlert");
    ASSERT_TRUE(failed);
    failed->reject();
    EXPECT_TRUE(model->failures().isEmpty());
}

TEST_F(MoveProjectMenuTest, TheMenuIsDisabledWhileOrganizeRuns)
{
    MoveProjectMenu button(*model, *session, shopProject, false);
    ASSERT_TRUE(refreshed());
    EXPECT_TRUE(button.button()->isEnabled());
    // No wait follows: the model must count as running as soon as organize() returns. The context
    // submenu is built while the run is on and has to start out disabled.
    model->organize(model->selectedEntries());
    EXPECT_FALSE(button.button()->isEnabled());
    EXPECT_FALSE(MoveProjectMenu::contextSubmenu(*model, *session, shopProject, &window)->isEnabled());
    ASSERT_TRUE(idle());
    EXPECT_TRUE(button.button()->isEnabled());
}

} // namespace
