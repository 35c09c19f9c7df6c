/*
 * Checks the card that shows which coding agents worked in a project: its rows, texts, menus and
 * what a click hands to the opener. The fixture puts a handler for the claude scheme into a
 * temporary home, fakes a scan that found one project, and gives the model a loader that returns
 * the index the test stored last. Such a test calls load() first, then builds the card and finds
 * its widgets by object name. The tests that look at the card during a running reload use a model
 * of their own over held builds.
 */
#include "agents/AgentsCard.h"
#include "agents/AgentActivityRow.h"
#include "agents/AgentsModel.h"
#include "agents/NewSessionMenu.h"
#include "app/agents/HeldIndexBuilds.h"
#include "app/cleanup/CleanupViewTesting.h"
#include "widgets/LineLabel.h"

#include "support/AgentRecords.h"
#include "support/ApplicationFixtures.h"
#include "support/RecordingOpener.h"
#include "support/TempHome.h"

#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::AgentHistoryIndex;
using vellumtide::AgentKind;
using vellumtide::AgentSession;
using vellumtide::AgentWorkspace;
namespace Events = vellumtide::ScanEvents;

namespace {

const QString kRoot = "/work";
const QString kCardProject = "/work/Code/app";
// One level above the project. A session recorded here still belongs on the project's card, but
// its text has to say where it ran.
const QString kCardParent = "/work/Code";

// `count` Claude Code sessions in the project, an hour apart, newest first; each known to the
// desktop application as "desktop-<n>".
// A moment `days` whole days before now, so the card's relative time reads as a fixed text.
QDateTime daysAgo(int days)
{
    // The sum is done in UTC, where a day is 24 hours, so a change of local clocks cannot shift
    // the age.
    return QDateTime::currentDateTimeUtc().addDays(-days);
}

// Task 0 is the newest, a day old; each next task a day older.
QList<AgentSession> claudeSessions(int count)
{
    QList<AgentSession> sessions;
    // For n = 0 this gives id "s0", desktop id "desktop-0" and a date one day back; for n = 14 the
    // date is 15 days back. The list is therefore already in order, newest first.
    for (int n = 0; n < count; ++n)
        sessions.append({ AgentKind::claudeCode, QString("s%1").arg(n), QString("desktop-%1").arg(n),
            QString("Task %1").arg(n), kCardProject, daysAgo(n + 1) });
    return sessions;
}

// Puts a dash in the place of a separator, so that one comparison of lists checks texts, order and
// separators together.
QStringList actionTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QString("—") : action->text());
    return texts;
}

// Compares the whole text, including the age part such as "Task 2 · 3 days ago". Callers trigger
// the result at once, so the text must match exactly.
QAction* action(const QMenu& menu, const QString& text)
{
    for (QAction* candidate : menu.actions())
        if (candidate->text() == text) return candidate;
    // The fatal gtest macros return without a value and do not compile in a function that returns
    // a pointer; this one records the failure and lets the function go on to its return.
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

class AgentsCardTest : public CleanupViewTest {
protected:
    AgentsCardTest()
    {
        installHandler("claude");
        // The scan reports the one project under test, which is the same object that card() passes
        // on.
        startScan(kRoot, { Events::ProjectDiscovered { app } });
    }

    // Loads `index` into the model and waits until it is stored.
    void load(const AgentHistoryIndex& index)
    {
        // Stored before the reload, because the loader reads this member when the build runs.
        m_index = index;
        const QFuture<void> loaded = model.reload();
        // Waiting here means a card built after load() finds the index in place. A failed ASSERT
        // leaves only load(), not the test that called it.
        ASSERT_TRUE(settle([&] { return loaded.isFinished(); }));
    }

    // The caller owns the card. It is built over the fixture's model, session and launcher, and as
    // a local of the test body it is destroyed before them.
    std::unique_ptr<AgentsCard> card()
    {
        auto shown = std::make_unique<AgentsCard>(model, session, app, launcher);
        shown->resize(700, 500);
        shown->show();
        return shown;
    }

    // The scheme decides both the file name and the MIME type: "claude" gives claude-app.desktop
    // with x-scheme-handler/claude, which is how a desktop entry declares that it opens claude:
    // links.
    void installHandler(const QString& scheme) const
    {
        testsupport::writeDesktopEntry(home.dataHome() + "/applications", scheme + "-app.desktop",
            testsupport::applicationEntry("true %u") + "MimeType=x-scheme-handler/" + scheme.toUtf8()
                + ";\n");
    }

    // Leaves out rows hidden inside the card. isVisibleTo() asks about visibility relative to the
    // card, so the answer does not depend on the window being on screen.
    static QStringList rowNames(const AgentsCard& card)
    {
        QStringList names;
        for (const AgentActivityRow* row : card.findChildren<AgentActivityRow*>())
            if (row->isVisibleTo(&card)) names.append(row->objectName());
        return names;
    }

    // Rows are told apart by object name, for example "agentRow:codex".
    static AgentActivityRow* row(const AgentsCard& card, AgentKind agent)
    {
        return child<AgentActivityRow>(card, "agentRow:" + vellumtide::toString(agent));
    }

    // Members are built in this order, so the temporary home exists before the launcher is given
    // the lookup roots and the process environment, and it is removed after the launcher is gone.
    vellumtide::test::TempHome home;
    RecordingOpener opener;
    AgentLauncher launcher { opener, vellumtide::ApplicationLookup::standardRoots(),
        QProcessEnvironment::systemEnvironment() };
    const vellumtide::Project app = makeProject(kCardProject);
    // Ignores the home path it is given and returns a copy of m_index. It captures the fixture,
    // not the index, so each build sees what load() stored last.
    AgentsModel model { [this](const QString&) { return m_index; } };

private:
    AgentHistoryIndex m_index;
};

TEST_F(AgentsCardTest, ShowsTheSpinnerAndReadingTextUntilTheFirstIndexThenTheEmptyState)
{
    // Declared before the model, since the loader points back to this object and must not outlive
    // it.
    HeldIndexBuilds builds;
    AgentsModel held(builds.loader());
    AgentsCard shown(held, session, app, launcher);
    const QFuture<void> loaded = held.reload();

    EXPECT_TRUE(child<QWidget>(shown, "agentsSpinner")->isVisibleTo(&shown));
    EXPECT_EQ(shown.statusText(), "Reading agent history…");
    EXPECT_EQ(child<LineLabel>(shown, "agentsCardTitle")->text(), "Agent history");
    EXPECT_EQ(child<QWidget>(shown, "newSessionMenu")->findChild<QToolButton*>()->text(), "New Session");

    // Until this call the build is blocked on its semaphore, so the checks above meet the loading
    // state for certain. The released build returns an empty index, which leads to the empty state
    // below.
    builds.release(0);
    ASSERT_TRUE(settle([&] { return loaded.isFinished(); }));
    EXPECT_FALSE(child<QWidget>(shown, "agentsSpinner")->isVisibleTo(&shown));
    EXPECT_EQ(shown.statusText(), "No coding agent has worked in this folder yet.");
}

TEST_F(AgentsCardTest, FifteenSessionsCountInFullWhileTheContinueMenuOffersTheTwelveNewest)
{
    AgentHistoryIndex index;
    index.sessions = claudeSessions(15);
    // A lone session without desktop id, title or date: its summary falls back to "Untitled
    // session" and has no age part.
    index.sessions.append({ AgentKind::codex, "c1", std::nullopt, std::nullopt, kCardProject, std::nullopt });
    load(index);
    auto shown = card();

    EXPECT_EQ(rowNames(*shown), (QStringList { "agentRow:claudeCode", "agentRow:codex" }));
    EXPECT_EQ(shown->statusText(), QString());
    AgentActivityRow* claude = row(*shown, AgentKind::claudeCode);
    EXPECT_EQ(child<LineLabel>(*claude, "agentSessionCount")->text(), "15 sessions");
    EXPECT_EQ(child<LineLabel>(*claude, "agentSummary")->text(), "Task 0 · 1 day ago");
    auto* continueButton = child<QToolButton>(*claude, "continueButton");
    EXPECT_EQ(continueButton->text(), "Continue");
    EXPECT_EQ(continueButton->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(continueButton->toolTip(),
        "Continue the latest session in Claude Code. The arrow lists every session.");

    const QStringList items = actionTexts(*continueButton->menu());
    // Twelve sessions, a separator and the item for a new session make 14. Tasks 0 to 11 fill
    // positions 0 to 11, and Tasks 12 to 14 are left out although the row counts them.
    ASSERT_EQ(items.size(), 14);
    EXPECT_EQ(items.at(0), "Task 0 · 1 day ago");
    EXPECT_TRUE(items.at(11).startsWith("Task 11 · "));
    EXPECT_EQ(items.mid(12), (QStringList { "—", "New Claude Code Session" }));

    AgentActivityRow* codex = row(*shown, AgentKind::codex);
    EXPECT_EQ(codex->findChild<LineLabel*>("agentSessionCount"), nullptr) << "one session shows no count";
    EXPECT_EQ(child<LineLabel>(*codex, "agentSummary")->text(), "Untitled session");
    EXPECT_EQ(actionTexts(*child<QToolButton>(*codex, "continueButton")->menu()),
        (QStringList { "Untitled session", "—", "New Codex Session" }));
}

TEST_F(AgentsCardTest, ContinueResumesTheNewestAndTheMenuResumesOrStartsInTheProjectFolder)
{
    load({ claudeSessions(3), {} });
    auto shown = card();
    auto* continueButton = child<QToolButton>(*row(*shown, AgentKind::claudeCode), "continueButton");

    continueButton->click();
    action(*continueButton->menu(), "Task 2 · 3 days ago")->trigger();
    action(*continueButton->menu(), "New Claude Code Session")->trigger();
    action(*child<NewSessionMenu>(*shown, "newSessionMenu")->button()->menu(), "Claude Code")->trigger();

    // The opener keeps its calls in order. Continuing passes the desktop id, not the session id
    // "s0"; both ways to start a session give the same link, with the slashes of the folder
    // encoded as %2F.
    EXPECT_EQ(opener.calls,
        (QStringList { "url claude://code/continue?session=desktop-0",
            "url claude://code/continue?session=desktop-2",
            "url claude://code/new?folder=%2Fwork%2FCode%2Fapp",
            "url claude://code/new?folder=%2Fwork%2FCode%2Fapp" }));
}

TEST_F(AgentsCardTest, SessionsStartedInTheParentFolderSayWhere)
{
    // Five hours old and so newer than Task 0, which is a day old. This session must therefore
    // supply the summary as well as the first menu item.
    const AgentSession inParent { AgentKind::claudeCode, "p1", std::nullopt, std::nullopt, kCardParent,
        QDateTime::currentDateTimeUtc().addSecs(-5 * 3600) };
    load({ { inParent, claudeSessions(1).first() }, {} });
    auto shown = card();

    EXPECT_EQ(child<LineLabel>(*row(*shown, AgentKind::claudeCode), "agentSummary")->text(),
        "Untitled session · in Code/ · 5 hr. ago");
    EXPECT_EQ(actionTexts(*child<QToolButton>(*row(*shown, AgentKind::claudeCode), "continueButton")->menu())
                  .first(),
        "Untitled session · in Code/ · 5 hr. ago");
}

TEST_F(AgentsCardTest, EditorRowNamesItsEditorsAndOpensTheFirstInstalledOne)
{
    const QString entry = testsupport::writeDesktopEntry(
        home.dataHome() + "/applications", "code.desktop", testsupport::applicationEntry("true %F"));
    // No sessions, only workspaces. The Insiders record comes first here but second in the
    // summary, and the doubled VS Code record is named once. The button skips the editor that is
    // not installed and opens the project through the entry written above.
    load({ {},
        { { AgentKind::vscode, kCardProject, std::nullopt, "VS Code Insiders", "com.example.missing" },
            { AgentKind::vscode, kCardProject, std::nullopt, "VS Code", "com.microsoft.VSCode" },
            { AgentKind::vscode, kCardProject, std::nullopt, "VS Code", "com.microsoft.VSCode" },
            { AgentKind::cursor, kCardProject, std::nullopt, "Cursor", "com.example.missing" } } });
    auto shown = card();

    AgentActivityRow* vscode = row(*shown, AgentKind::vscode);
    EXPECT_EQ(child<LineLabel>(*vscode, "agentSummary")->text(), "Opened in VS Code, VS Code Insiders");
    auto* open = child<QPushButton>(*vscode, "openWorkspaceButton");
    EXPECT_EQ(open->text(), "Open in VS Code");
    open->click();
    EXPECT_EQ(opener.calls, QStringList { "open " + kCardProject + " with " + entry });
    EXPECT_EQ(row(*shown, AgentKind::cursor)->findChild<QPushButton*>(), nullptr) << "no editor installed";
}

TEST_F(AgentsCardTest, AReloadKeepsTheRowsAndShowsTheSpinnerUntilNewActivitiesReplaceThem)
{
    HeldIndexBuilds builds;
    std::atomic<int> build = 0;
    AgentsModel held([&](const QString& home) {
        // Blocks until the test releases the build, and counts only afterwards. The first build to
        // be released thus gets one session and the next gets two.
        AgentHistoryIndex index = builds.loader()(home);
        index.sessions = claudeSessions(build++ == 0 ? 1 : 2);
        return index;
    });
    AgentsCard shown(held, session, app, launcher);
    QFuture<void> loaded = held.reload();
    builds.release(0);
    ASSERT_TRUE(settle([&] { return loaded.isFinished(); }));
    AgentActivityRow* before = row(shown, AgentKind::claudeCode);

    loaded = held.reload();
    EXPECT_TRUE(child<QWidget>(shown, "agentsSpinner")->isVisibleTo(&shown));
    // The same pointer shows that the row was kept, not rebuilt with equal content.
    EXPECT_EQ(row(shown, AgentKind::claudeCode), before);

    builds.release(1);
    ASSERT_TRUE(settle([&] { return loaded.isFinished(); }));
    // A widget dropped with deleteLater() stays a child until its deferred delete is handled.
    // Handling it now leaves just the new row for the lookup below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(child<QWidget>(shown, "agentsSpinner")->isVisibleTo(&shown));
    EXPECT_EQ(
        child<LineLabel>(*row(shown, AgentKind::claudeCode), "agentSessionCount")->text(), "2 sessions");
}

} // namespace
