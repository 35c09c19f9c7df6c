/*
 * Follows agent records from disk to the project page of the whole application. The fixture writes
 * a Claude Code session file and a Codex database into the test home before anything reads them.
 * openProjectPage() then fakes a finished scan, builds the split view and selects the project, and
 * the test waits for the reload to fill the card.
 */
#include "agents/AgentActivityRow.h"
#include "agents/AgentsCard.h"
#include "agents/UnsyncedWorkCard.h"
#include "app/cleanup/CleanupViewTesting.h"
#include "app/shell/ShellFixture.h"
#include "cleanup/ProjectDetailView.h"
#include "shell/MainSplitView.h"
#include "widgets/LineLabel.h"

#include "agents/AgentLocations.h"
#include "support/AgentRecords.h"
#include "support/SQLiteFixture.h"

#include <QPushButton>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::GitChange;
using vellumtide::GitDetails;
using vellumtide::GitStatus;
namespace Events = vellumtide::ScanEvents;

namespace {

// The application over a home with real agent records: a Claude Code session file and a Codex state
// database, both for the project "Code/app".
class AgentsPageTest : public ShellFixture {
protected:
    AgentsPageTest()
    {
        const vellumtide::AgentLocations locations(home.path());
        // Builds the folder name under which Claude Code keeps a project's sessions:
        // "/home/me/Code/app" loses its first slash, the others become dashes, and the result is
        // "-home-me-Code-app".
        const QString encoded = "-" + app.url.mid(1).replace('/', '-');
        vellumtide::test::setModified(
            vellumtide::test::writeLines(
                locations.claudeProjects + '/' + encoded + "/3f1e9c2a-7b4d-4e0f-9a51-0c2d8e6b1f47.jsonl",
                { vellumtide::test::summaryLine(), vellumtide::test::cwdLine(app.url) }),
            QDateTime::currentDateTimeUtc().addDays(-2));
        vellumtide::test::SQLiteFixture codex(locations.codexHome + "/state_1.sqlite");
        vellumtide::test::createCodexThreads(codex, {});
        // The thread ran in the "web" folder below the project and must still count for the
        // project. Its time is given in whole seconds, one day back, so it is newer than the
        // Claude Code session.
        vellumtide::test::insertCodexThread(codex, {},
            { "019a7c3e-55d1-7f20-8b6e-2f4c9d1a0e35", app.url + "/web", "Fix the build",
                QDateTime::currentDateTimeUtc().addDays(-1).toSecsSinceEpoch(), 0, QVariant(), "cli" });
    }

    // Shows the split view, which reloads the agents' history, over a scan of "Code" that found the
    // project with uncommitted changes, and selects the project.
    void openProjectPage()
    {
        models->session().startScan(folder("Code"));
        // The count of three agrees with the three changes listed next.
        GitDetails details = detailsWith(GitStatus::dirty(3));
        details.changes = { { "src/main.cpp", GitChange::Kind::modified },
            { "notes.md", GitChange::Kind::untracked }, { "old/name.txt", GitChange::Kind::renamed } };
        // The project comes first, since the git event refers to it by id.
        finishScan({ Events::ProjectDiscovered { app }, Events::GitStatusUpdated { app.id, details } });
        view = std::make_unique<MainSplitView>(*models, [] {});
        view->resize(1100, 820);
        view->show();
        models->session().setSelection(SidebarSelection::project(app.id));
    }

    // Looks the card up on each call, because the detail page depends on the selection. Needs the
    // view to exist, and returns null while the page holds no card.
    AgentsCard* card() const { return view->detailPage()->findChild<AgentsCard*>(); }

    const vellumtide::Project app = makeProject(home.filePath("Code/app"));
    std::unique_ptr<MainSplitView> view;
};

TEST_F(AgentsPageTest, TheProjectPageListsTheRecordedSessionsAfterTheStartUpReload)
{
    openProjectPage();
    // The reload ends at its own time, so this waits for the card to exist and then for its
    // activities.
    ASSERT_TRUE(settle([this] { return card() && !card()->shownActivities().isEmpty(); }));

    QStringList rows;
    for (const AgentActivityRow* row : card()->findChildren<AgentActivityRow*>())
        rows.append(row->findChild<LineLabel*>("agentSummary")->text());
    EXPECT_EQ(rows, (QStringList { "Fix the build · 1 day ago", "Untitled session · 2 days ago" }));

    auto* page = qobject_cast<ProjectDetailView*>(view->detailPage());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->unsyncedCard(), nullptr);
    page->unsyncedCard()->filesToggle()->click();
    EXPECT_TRUE(page->unsyncedCard()->findChild<QWidget*>("changeList")->isVisible());
    saveScreenshot(*view, "project-page-agents-and-unsynced-work");
}

} // namespace
