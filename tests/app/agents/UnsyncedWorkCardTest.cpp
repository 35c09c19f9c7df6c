/*
 * Checks the card for work that is not committed or pushed: its headline, file list and menu of
 * requests. Table tests go through the git states and the length limit of the list, the latter
 * with a real repository. The action tests trigger menu items and then look at two places, the
 * links recorded by the opener and the scripts left for the terminal, to see which way a request
 * went.
 */
#include "agents/UnsyncedWorkCard.h"
#include "app/cleanup/CleanupViewTesting.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"

#include "git/GitStatusReader.h"
#include "platform/ApplicationLookup.h"
#include "support/ApplicationFixtures.h"
#include "support/FakeTools.h"
#include "support/GitRepoBuilder.h"
#include "support/RecordingOpener.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::GitChange;
using vellumtide::GitDetails;
using vellumtide::GitStatus;

namespace {

// The tests compare this text in full, both as the bare prompt and as the quoted argument in a
// terminal script, so a change of wording in the card must be repeated here.
const QString kCommitPrompt
    = "This repository has uncommitted changes. Review them, group them into logical commits "
      "with clear messages, and push them to the remote. Ask me before doing anything "
      "destructive.";
const QString kPushPrompt
    = "This repository has commits that are not on the remote yet. Check the branch and its "
      "upstream, then push them. Ask me before doing anything destructive.";

QStringList menuTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QString("—") : action->text());
    return texts;
}

// Status and changes are set independently, so a test can have a dirty state without a single
// listed file.
GitDetails detailsOf(const GitStatus& status, const QList<GitChange>& changes = {})
{
    GitDetails details = detailsWith(status);
    details.changes = changes;
    return details;
}

TEST(UnsyncedWorkCardTest, WarningsNameThisComputerRatherThanAMac)
{
    EXPECT_EQ(UnsyncedWorkCard::headline(GitStatus::noUpstream()),
        "This branch tracks no remote branch, so its commits may exist only on this computer.");
    EXPECT_EQ(UnsyncedWorkCard::headline(GitStatus::upstreamGone()),
        "The upstream branch is gone, so this branch's commits may exist only on this computer.");
}

// What the card must show for one git state. The prompt depends on the state alone and is checked
// without going through the menu.
struct StateCase {
    GitStatus status;
    QString headline;
    bool hasToggle;
    QString menuLabel;
    QString prompt;
};

class UnsyncedStates : public testing::TestWithParam<StateCase> { };

TEST_P(UnsyncedStates, ShowTheirHeadlineToggleAndRequest)
{
    const StateCase& c = GetParam();
    // Each state gets the same changed file, so where the toggle is missing the reason is the
    // state and not an empty list.
    UnsyncedWorkCard card(makeProject("/work/app"),
        detailsOf(c.status, { { "a.txt", GitChange::Kind::modified } }), AgentLauncher::system(), {});

    EXPECT_EQ(child<LineLabel>(card, "unsyncedHeadline")->text(), c.headline);
    EXPECT_EQ(card.filesToggle() != nullptr, c.hasToggle);
    // In a Qt button text a single & marks a shortcut letter, so a visible one is written twice.
    // "Commit && Push" is turned back into "Commit & Push" before the comparison.
    EXPECT_EQ(card.actionsButton()->text().replace("&&", "&"), c.menuLabel);
    EXPECT_EQ(card.actionsButton()->toolTip(), "Start a session that reviews, commits and pushes this work");
    EXPECT_EQ(UnsyncedWorkCard::prompt(c.status), c.prompt);
}

// The counts of one and of several check singular and plural. Test names are made from the
// headlines, so each headline in the table has to be different.
INSTANTIATE_TEST_SUITE_P(Table, UnsyncedStates,
    testing::Values(StateCase { GitStatus::dirty(1), "1 uncommitted change. Nothing was pre-selected.", true,
                        "Commit & Push", kCommitPrompt },
        StateCase { GitStatus::dirty(3), "3 uncommitted changes. Nothing was pre-selected.", true,
            "Commit & Push", kCommitPrompt },
        StateCase { GitStatus::aheadOfRemote(1), "1 commit is not pushed yet.", false, "Push", kPushPrompt },
        StateCase {
            GitStatus::aheadOfRemote(2), "2 commits are not pushed yet.", false, "Push", kPushPrompt },
        StateCase { GitStatus::noUpstream(),
            "This branch tracks no remote branch, so its commits may exist only on this computer.", false,
            "Push", kPushPrompt },
        StateCase { GitStatus::upstreamGone(),
            "The upstream branch is gone, so this branch's commits may exist only on this computer.", false,
            "Push", kPushPrompt }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.headline); });

TEST(UnsyncedWorkCardTest, DirtyStateWithoutListedChangesOffersNoToggle)
{
    // Two changes are counted but none is listed, so there would be nothing to unfold.
    UnsyncedWorkCard card(
        makeProject("/work/app"), detailsOf(GitStatus::dirty(2)), AgentLauncher::system(), {});
    EXPECT_EQ(card.filesToggle(), nullptr);
}

TEST(UnsyncedWorkCardTest, OpeningTheListShowsEachChangeWithItsMark)
{
    const QList<GitChange> changes { { "src/new.cpp", GitChange::Kind::added },
        { "old.txt", GitChange::Kind::renamed }, { "notes.md", GitChange::Kind::untracked },
        { "merge.h", GitChange::Kind::conflicted } };
    UnsyncedWorkCard card(
        makeProject("/work/app"), detailsOf(GitStatus::dirty(4), changes), AgentLauncher::system(), {});
    card.resize(600, 300);
    // The card has to be on screen: isVisible() is false for a child of a window that is not
    // shown, and the last check on the list would then pass without proving anything.
    card.show();
    EXPECT_EQ(card.findChild<QWidget*>("changeList"), nullptr) << "nothing is built while the list is closed";
    EXPECT_EQ(card.filesToggle()->findChild<LineLabel*>()->text(), "Show files");

    card.filesToggle()->click();

    EXPECT_TRUE(card.isExpanded());
    EXPECT_EQ(card.filesToggle()->findChild<LineLabel*>()->text(), "Hide files");
    EXPECT_EQ(card.filesToggle()->findChild<SymbolLabel*>()->symbol(), "chevron.up");
    QStringList paths;
    for (const LineLabel* path : child<QWidget>(card, "changeList")->findChildren<LineLabel*>("changePath"))
        paths.append(path->text());
    // The paths keep the order in which they were given; they are not sorted.
    EXPECT_EQ(paths, (QStringList { "src/new.cpp", "old.txt", "notes.md", "merge.h" }));
    EXPECT_EQ(card.findChild<LineLabel*>("changeLimitLine"), nullptr);

    card.filesToggle()->click();
    // Closing only hides the list. It is still found as a child, unlike before the first opening.
    EXPECT_FALSE(child<QWidget>(card, "changeList")->isVisible());
    EXPECT_EQ(card.filesToggle()->findChild<SymbolLabel*>()->symbol(), "chevron.down");
}

// The actions go to the launcher; a home with the Claude application and a terminal that runs nothing
// shows where each would go: links through the opener, terminal runs as scripts left in the launcher folder.
class UnsyncedWorkActions : public testing::Test {
protected:
    // Both programs are in place before a test triggers an item: the entry makes the application a
    // handler for claude: links, and the fake terminal takes the scripts.
    UnsyncedWorkActions()
    {
        testsupport::writeDesktopEntry(home.dataHome() + "/applications", "claude-app.desktop",
            testsupport::applicationEntry("true %u") + "MimeType=x-scheme-handler/claude;\n");
        // A terminal that takes each script and never runs it, so that the scripts stay to be read.
        tools.add("x-terminal-emulator", "exit 0\n");
    }

    // Returns what each script runs, without its first three lines: section('\n', 3) turns
    // "a\nb\nc\nd" into "d". The folder is listed by name, and if it does not exist the result is
    // empty, which also means that nothing went to the terminal.
    QStringList leftCommands() const
    {
        const QString folder = home.runtimeDir() + "/MossgateLaunchers";
        QStringList commands;
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile script(folder + '/' + name);
            if (script.open(QIODevice::ReadOnly))
                commands.append(QString::fromUtf8(script.readAll()).section('\n', 3));
        }
        return commands;
    }

    // Finds a menu item by its exact text. A miss is recorded as a failure and gives null, while
    // the callers trigger the result directly.
    QAction* item(const UnsyncedWorkCard& card, const QString& text) const
    {
        for (QAction* action : card.actionsButton()->menu()->actions())
            if (action->text() == text) return action;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    // The home and the tools are built before the launcher, which takes its roots and environment
    // at construction, and they are destroyed after it.
    vellumtide::test::TempHome home;
    vellumtide::test::FakeTools tools;
    RecordingOpener opener;
    AgentLauncher launcher { opener, vellumtide::ApplicationLookup::standardRoots(),
        QProcessEnvironment::systemEnvironment() };
};

TEST_F(UnsyncedWorkActions, AskCodexRunsInTheTerminalAndAskClaudeCodeOpensTheApplication)
{
    UnsyncedWorkCard card(makeProject("/work/app"), detailsOf(GitStatus::dirty(1)), launcher, {});

    item(card, "Ask Codex")->trigger();
    item(card, "Ask Claude Code")->trigger();

    // Inside single quotes a shell cannot escape a quote, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'. Comparing the whole list also
    // shows that the Claude Code request left no script.
    EXPECT_EQ(leftCommands(), QStringList { "codex '" + QString(kCommitPrompt).replace("'", "'\\''") + "'" });
    ASSERT_EQ(opener.calls.size(), 1);
    // Only the start is compared, enough to see the encoded folder and that the prompt follows
    // with %20 for its spaces.
    EXPECT_TRUE(opener.calls.first().startsWith(
        "url claude://code/new?folder=%2Fwork%2Fapp&prompt=This%20repository"));
}

TEST_F(UnsyncedWorkActions, AskClaudeCodeForAVeryDeepFolderRunsInTheTerminal)
{
    // The path has 201 characters. The same item that opens a link for "/work/app" must here leave
    // a script and open nothing.
    UnsyncedWorkCard card(
        makeProject("/" + QString(200, 'd')), detailsOf(GitStatus::aheadOfRemote(1)), launcher, {});

    item(card, "Ask Claude Code")->trigger();

    EXPECT_TRUE(opener.calls.isEmpty());
    EXPECT_EQ(leftCommands(), QStringList { "claude '" + kPushPrompt + "'" });
}

TEST_F(UnsyncedWorkActions, ReviewInGitHubDesktopOnlyWhenItIsInstalled)
{
    const auto project = makeProject("/work/app");
    const auto details = detailsOf(GitStatus::noUpstream());
    // The installed applications are looked up now, before the entry for GitHub Desktop is
    // written, so this card has neither the review item nor the separator before it.
    UnsyncedWorkCard without(project, details, launcher,
        ExternalApps::installedTargets(vellumtide::ApplicationLookup::standardRoots()));
    EXPECT_EQ(menuTexts(*without.actionsButton()->menu()), (QStringList { "Ask Claude Code", "Ask Codex" }));

    testsupport::writeDesktopEntry(home.dataHome() + "/applications", "github-desktop.desktop",
        testsupport::applicationEntry("true %F"));
    // Needs a second lookup and a second card, as the first card was given the earlier list.
    UnsyncedWorkCard with(project, details, launcher,
        ExternalApps::installedTargets(vellumtide::ApplicationLookup::standardRoots()));
    EXPECT_EQ(menuTexts(*with.actionsButton()->menu()),
        (QStringList { "Ask Claude Code", "Ask Codex", "—", "Review in GitHub Desktop" }));
}

// Number of files made, rows expected, and whether the line about the limit must appear.
struct LimitCase {
    int files;
    int rows;
    bool limitLine;
};

class ChangeListLimit : public testing::TestWithParam<LimitCase> { };

TEST_P(ChangeListLimit, ListsWhatGitReportsAndSaysWhenTheListStopsAtFiveHundred)
{
    vellumtide::test::GitRepoBuilder repo;
    // The commit gives the repository a history; the files written after it are never added, so
    // git reports them as untracked.
    repo.write("README.md").commit();
    // The number is padded to four digits, so n = 7 gives "f0007.txt" and the names sort in the
    // order of their numbers.
    for (int n = 0; n < GetParam().files; ++n)
        repo.write(QString("f%1.txt").arg(n, 4, 10, QLatin1Char('0')));
    const vellumtide::GitReading reading = vellumtide::GitStatusReader::details(repo.path());
    // Stops the test here, because the details are dereferenced below.
    ASSERT_NE(reading.details(), nullptr);

    UnsyncedWorkCard card(makeProject(repo.path()), *reading.details(), AgentLauncher::system(), {});
    card.resize(700, 400);
    card.show();
    card.filesToggle()->click();

    EXPECT_EQ(
        child<QWidget>(card, "changeList")->findChildren<QWidget*>("changeRow").size(), GetParam().rows);
    const LineLabel* limit = card.findChild<LineLabel*>("changeLimitLine");
    // The line depends on reaching 500, not on going past it: 499 files show no line, 500 files
    // show it with all 500 rows, and 600 files show it with 500 rows.
    EXPECT_EQ(limit != nullptr, GetParam().limitLine);
    if (limit) {
        EXPECT_EQ(limit->text(), "Showing the first 500 changes.");
    }
    // One picture is enough, taken from the case where the list is cut.
    if (GetParam().files == 600) saveScreenshot(card, "unsynced-work-card-600-changes");
}

// The file count serves as the test name, such as "499_changes", so no two rows may share a count.
INSTANTIATE_TEST_SUITE_P(Table, ChangeListLimit,
    testing::Values(
        LimitCase { 499, 499, false }, LimitCase { 500, 500, true }, LimitCase { 600, 500, true }),
    [](const auto& info) { return std::to_string(info.param.files) + "_changes"; });

} // namespace
