/*
 * Checks the texts, enabled states and effects of the Project menu as the selection and the
 * running work change. The fixture feeds a scan of three projects to the session, then builds the
 * menu over that session, the Organize model and an opener that records its calls. A test selects
 * a project through the session, reads the entries with shown(), and looks for an action's effect
 * in the opener's calls or the model's pending move.
 */
#include "app/organize/OrganizeSessionTesting.h"

#include "archive/ArchiveMenu.h"
#include "archive/ArchivePlatform.h"
#include "archive/DestinationsStore.h"
#include "shell/ProjectCommands.h"

#include "base/PlatformWords.h"
#include "support/RecordingOpener.h"

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

namespace {

// The Project menu over the Organize fixture home, with a scan that found a top-level project, a project
// nested in it and one already in the projects folder.
class ProjectCommandsTest : public OrganizeSessionHome {
protected:
    void SetUp() override
    {
        OrganizeSessionHome::SetUp();
        shopProject = makeProject(shop);
        toolProject = makeProject(tool);
        // The parent's id is what makes this project nested, so shopProject must be made before
        // it.
        nested = makeProject(shop + "/web", shopProject.id);
        scanFinding({ shopProject, nested, toolProject });
        menu = std::make_unique<ProjectCommands>(*session, *model, opener, [this](QMenu* projectMenu) {
            ArchiveMenu::addArchiveTo(projectMenu, *session, destinations, ArchivePlatform {});
        });
    }

    // Each entry as the menu shows it when opened: its text, and whether it is enabled.
    QStringList shown()
    {
        // Stands in for opening the menu: Qt sends this signal just before a menu shows, so the
        // entries are read in the state a user would see, with no window needed.
        Q_EMIT menu->aboutToShow();
        QStringList texts;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) texts << action->text() + (action->isEnabled() ? "" : " (disabled)");
        return texts;
    }

    void select(const Project& project) { session->setSelection(SidebarSelection::project(project.id)); }

    Project shopProject;
    Project toolProject;
    Project nested;
    RecordingOpener opener;
    DestinationsStore destinations { DestinationsStore::Storage {}, nullptr };
    // Declared after opener and destinations, which it uses, so that it is destroyed before them.
    std::unique_ptr<ProjectCommands> menu;
    const QString showIn = "Show in " + PlatformWords::fileManager();
};

TEST_F(ProjectCommandsTest, WithoutASelectedProjectEveryEntryIsDisabled)
{
    EXPECT_EQ(menu->title(), "Project");
    EXPECT_EQ(shown(),
        QStringList(
            { showIn + " (disabled)", "Move to Projects Folder (disabled)", "Archive To (disabled)" }));
    EXPECT_EQ(menu->showInFileManagerAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R));
    // Qt ignores trigger() on a disabled action, so nothing may reach the opener.
    menu->showInFileManagerAction()->trigger();
    EXPECT_TRUE(opener.calls.isEmpty());
}

TEST_F(ProjectCommandsTest, ATopLevelProjectCanBeShownAndMovedToItsPlannedFolder)
{
    select(shopProject);
    EXPECT_EQ(shown(), QStringList({ showIn, "Move to ~/Code/claude", "Archive To" }));
    ASSERT_TRUE(menu->archiveAction()->menu());
    EXPECT_EQ(menu->archiveAction()->objectName(), "archiveToAction");
    menu->showInFileManagerAction()->trigger();
    EXPECT_EQ(opener.calls, QStringList { "reveal " + shop });
    // The entry only proposes the move: it leaves a pending one on the model, whose destination is
    // the planned folder plus the project's own name.
    menu->moveAction()->trigger();
    ASSERT_TRUE(model->pendingMove());
    EXPECT_EQ(model->pendingMove()->destination(), code() + "/claude/shop");
}

TEST_F(ProjectCommandsTest, ANestedProjectOnlyShowsAndOneInTheProjectsFolderStaysThereButArchives)
{
    select(nested);
    EXPECT_EQ(
        shown(), QStringList({ showIn, "Move to Projects Folder (disabled)", "Archive To (disabled)" }));
    select(toolProject);
    EXPECT_EQ(shown(), QStringList({ showIn, "Move to Projects Folder (disabled)", "Archive To" }));
}

TEST_F(ProjectCommandsTest, ArchiveToIsMadeAnewForEachSelectionAndOffWhileAnArchiveRuns)
{
    select(shopProject);
    EXPECT_EQ(shown().constLast(), "Archive To");
    // The archive is of another project, yet the selected project's entry goes off as well.
    session->archiveToFolder(makeProject("/elsewhere/other"), "/x");
    EXPECT_EQ(shown().constLast(), "Archive To (disabled)");
    // Three entries and a separator. The menu has been opened twice by now, so an entry added at
    // each opening would raise the count.
    EXPECT_EQ(menu->actions().size(), 4) << "one entry, never a second";
}

TEST_F(ProjectCommandsTest, WhileOrganizeRunsTheMoveEntryIsDisabled)
{
    select(shopProject);
    // The refresh comes first because the entry looked up for site is dereferenced on the next
    // line.
    ASSERT_TRUE(refreshed());
    model->organize({ *entry(site) });
    EXPECT_EQ(shown(), QStringList({ showIn, "Move to ~/Code/claude (disabled)", "Archive To" }));
    // Once the work has ended the entry comes back by itself, with the selection untouched; its
    // text named the destination all along.
    ASSERT_TRUE(idle());
    EXPECT_EQ(shown(), QStringList({ showIn, "Move to ~/Code/claude", "Archive To" }));
}

} // namespace
