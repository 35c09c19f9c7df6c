/*
 * Checks the exact wording of the sentences, labels and tags shown around organizing projects. One
 * table pairs a name with a function that makes a text and with the string it must equal, and a
 * single parameterized test goes through the table. Small builders make the relink reports,
 * orphaned histories and finished runs that the functions need, so a row states little more than
 * the counts that matter to it. The functions run in the test body and not while the table is
 * built, which lets a row change the time zone for its own call.
 */
#include "organize/ConfirmOrganizeSheet.h"
#include "organize/OrganizeModel.h"
#include "organize/OrganizeRow.h"
#include "organize/OrganizeView.h"
#include "organize/OrphanHistoryRow.h"
#include "organize/PendingMoveAlert.h"

#include "support/ScopedTimeZone.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mossgate;
using namespace vellumtide;

namespace {

using StatusValue = decltype(OrganizeStatus::value);

struct TextCase {
    const char* name;
    // A function and not a finished string, so the text is made while the test runs and a row can
    // set up what it needs first.
    std::function<QString()> text;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of TextCase. Without it a failing row would show up as the raw bytes of the
// struct.
void PrintTo(const TextCase& row, std::ostream* out)
{
    *out << row.name;
}

// All six counts have the same type, so two swapped arguments still compile and show up only as a
// wrong text. The Claude counts come first, then those of Codex: report(0, 0, 1, 0, 0, 0) is one
// project setting.
RelinkReport report(
    qint64 folders, qint64 desktop, qint64 settings, qint64 threads, qint64 roots, qint64 trust)
{
    RelinkReport made;
    made.claudeHistoryFolders = folders;
    made.claudeDesktopSessions = desktop;
    made.claudeProjectSettings = settings;
    made.codexThreads = threads;
    made.codexProjectRoots = roots;
    made.codexTrustEntries = trust;
    return made;
}

// Claude sessions get the ids 0, 1 and so on, and those of Codex a c in front, which keeps the ids
// distinct within one history: orphan(1, 2) holds 0, c0 and c1, in that order.
OrphanedHistory orphan(int claude, int codex)
{
    OrphanedHistory made { "/h/lost", {}, std::nullopt };
    for (int i = 0; i < claude; ++i)
        made.sessions.append({ AgentKind::claudeCode, QString::number(i), {}, {}, "/h/lost", {} });
    for (int i = 0; i < codex; ++i)
        made.sessions.append({ AgentKind::codex, "c" + QString::number(i), {}, {}, "/h/lost", {} });
    return made;
}

// The time is fixed at 9:30 UTC on 1 December 2026, so rows can spell out the date. The id is new
// on each call and must not reach an expected text. runOf(2) moves /h/a0 to /h/Code/a0 and /h/a1
// to /h/Code/a1.
OrganizeRun runOf(int moves, const RelinkReport& relinked = {})
{
    OrganizeRun run { QUuid::createUuid(), QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC), {}, {},
        std::nullopt };
    for (int i = 0; i < moves; ++i)
        run.moves.append(
            { "/h/a" + QString::number(i), "/h/Code/a" + QString::number(i), {}, {}, true, false });
    // Just the last move gets the report, so with two moves a text about the run is right only if
    // it looks beyond the first. The check on the count is needed because last() requires a
    // non-empty list; with zero moves the report is dropped.
    if (moves > 0) run.moves.last().relink = relinked;
    return run;
}

QString reason(StatusValue value)
{
    return OrganizeModel::reason(OrganizeStatus { value });
}

// A status without a short tag yields no value. The placeholder makes that visible, so a row can
// tell a missing tag from an empty one.
QString tag(StatusValue value)
{
    return OrganizeRow::shortStatus(OrganizeStatus { value }).value_or("(none)");
}

// Rows that look alike pin different rules. relinkSummary leaves out project roots and trust
// entries, so report(0, 0, 0, 0, 2, 3) counts as no history, while historySummary and undoMessage
// do take a trust entry as history. Counts also choose the grammar: one gives the singular, and
// zero drops its part of the sentence or switches to a text of its own. undoToast takes, in order,
// projects put back, histories pointed back, histories still at the new location and projects not
// put back; the last two may be omitted.
const TextCase textCases[] = {
    { "reason busy", [] { return reason(OrganizeStatus::Busy { "Claude Code" }); },
        "Claude Code is running inside it" },
    { "reason shell", [] { return reason(OrganizeStatus::UsedByShell { ".zshrc" }); },
        "~/.zshrc points into it; moving it would break your terminal setup" },
    { "reason ready", [] { return reason(OrganizeStatus::Ready {}); }, "ready" },
    { "reason organized", [] { return reason(OrganizeStatus::AlreadyOrganized {}); },
        "it is already in the destination" },
    { "reason taken", [] { return reason(OrganizeStatus::DestinationTaken {}); },
        "a folder with that name already exists at the destination" },
    { "reason duplicate", [] { return reason(OrganizeStatus::DuplicateDestination {}); },
        "another project goes to the same place" },
    { "reason other disk", [] { return reason(OrganizeStatus::OtherDisk {}); },
        "it is on another disk, use Archive instead" },
    { "reason missing", [] { return reason(OrganizeStatus::Missing {}); }, "it no longer exists" },
    { "tag busy", [] { return tag(OrganizeStatus::Busy { "Claude Code" }); },
        "Claude Code is running inside" },
    { "tag shell", [] { return tag(OrganizeStatus::UsedByShell { ".zshrc" }); }, "~/.zshrc points into it" },
    { "tag ready", [] { return tag(OrganizeStatus::Ready {}); }, "(none)" },
    { "tag organized", [] { return tag(OrganizeStatus::AlreadyOrganized {}); }, "(none)" },
    { "tag taken", [] { return tag(OrganizeStatus::DestinationTaken {}); }, "destination exists" },
    { "tag duplicate", [] { return tag(OrganizeStatus::DuplicateDestination {}); },
        "same destination twice" },
    { "tag other disk", [] { return tag(OrganizeStatus::OtherDisk {}); }, "other disk, use Archive" },
    { "tag missing", [] { return tag(OrganizeStatus::Missing {}); }, "folder is gone" },
    { "relink summary empty", [] { return OrganizeModel::relinkSummary({}); }, "No agent history to update" },
    { "relink summary roots and trust only",
        [] { return OrganizeModel::relinkSummary(report(0, 0, 0, 0, 2, 3)); }, "No agent history to update" },
    { "relink summary settings only", [] { return OrganizeModel::relinkSummary(report(0, 0, 1, 0, 0, 0)); },
        "Project settings copied" },
    { "relink summary one thread", [] { return OrganizeModel::relinkSummary(report(0, 0, 0, 1, 0, 0)); },
        "1 Codex thread followed" },
    { "relink summary desktop counts as history",
        [] { return OrganizeModel::relinkSummary(report(0, 2, 0, 0, 0, 0)); },
        "Claude Code history followed" },
    { "relink summary all three", [] { return OrganizeModel::relinkSummary(report(1, 0, 2, 3, 0, 0)); },
        "Claude Code history followed, project settings copied, 3 Codex threads followed" },
    { "history summary empty", [] { return ConfirmOrganizeSheet::historySummary({}); },
        "None of these projects has agent history." },
    { "history summary roots only",
        [] { return ConfirmOrganizeSheet::historySummary(report(0, 0, 0, 0, 4, 0)); },
        "None of these projects has agent history." },
    { "history summary plural", [] { return ConfirmOrganizeSheet::historySummary(report(3, 0, 1, 2, 0, 1)); },
        "Claude Code: 3 history folders, 1 project setting (permissions, MCP servers), Codex: 2 threads, 1 "
        "trust entry." },
    { "history summary singular",
        [] { return ConfirmOrganizeSheet::historySummary(report(1, 1, 1, 1, 1, 1)); },
        "Claude Code: 1 history folder, 1 desktop session, 1 project setting (permissions, MCP servers), "
        "Codex: 1 thread, 1 trust entry." },
    { "history summary two parts",
        [] { return ConfirmOrganizeSheet::historySummary(report(2, 0, 0, 3, 0, 0)); },
        "Claude Code: 2 history folders, Codex: 3 threads." },
    { "history summary codex trust without threads",
        [] { return ConfirmOrganizeSheet::historySummary(report(2, 0, 0, 0, 0, 1)); },
        "Claude Code: 2 history folders, Codex: 1 trust entry." },
    { "history summary claude settings without history folders",
        [] { return ConfirmOrganizeSheet::historySummary(report(0, 1, 2, 0, 0, 2)); },
        "Claude Code: 1 desktop session, 2 project settings (permissions, MCP servers), Codex: 2 trust "
        "entries." },
    { "session summary both", [] { return OrphanHistoryRow::sessionSummary(orphan(1, 2)); },
        "1 Claude Code session \u00B7 2 Codex threads" },
    { "session summary claude only", [] { return OrphanHistoryRow::sessionSummary(orphan(2, 0)); },
        "2 Claude Code sessions" },
    { "session summary codex only", [] { return OrphanHistoryRow::sessionSummary(orphan(0, 1)); },
        "1 Codex thread" },
    { "session summary none", [] { return OrphanHistoryRow::sessionSummary(orphan(0, 0)); }, "" },
    { "move button none", [] { return OrganizeView::moveLabel(0); }, "Move Projects" },
    { "move button one", [] { return OrganizeView::moveLabel(1); }, "Move 1 Project" },
    { "move button two", [] { return OrganizeView::moveLabel(2); }, "Move 2 Projects" },
    { "sheet title one", [] { return ConfirmOrganizeSheet::title(1); }, "Move 1 project?" },
    { "sheet title three", [] { return ConfirmOrganizeSheet::title(3); }, "Move 3 projects?" },
    { "sheet button one", [] { return ConfirmOrganizeSheet::moveLabel(1); }, "Move 1 Project" },
    { "sheet button two", [] { return ConfirmOrganizeSheet::moveLabel(2); }, "Move 2 Projects" },
    { "undo message one change", [] { return OrganizeView::undoMessage(runOf(1)).section(" from ", 0, 0); },
        "1 change" },
    { "undo message two changes", [] { return OrganizeView::undoMessage(runOf(2)).section(" from ", 0, 0); },
        "2 changes" },
    // Runs are shown in local time: the programs run in UTC, then a zone where the run fell on the day
    // before.
    { "undo message", [] { return OrganizeView::undoMessage(runOf(2, report(0, 0, 0, 1, 0, 0))); },
        "2 changes from 12/1/26 9:30 AM will be reversed, agent history included." },
    { "undo message trust entries are history",
        [] { return OrganizeView::undoMessage(runOf(1, report(0, 0, 0, 0, 0, 1))); },
        "1 change from 12/1/26 9:30 AM will be reversed, agent history included." },
    { "undo message without history", [] { return OrganizeView::undoMessage(runOf(2)); },
        "2 changes from 12/1/26 9:30 AM will be reversed." },
    { "run date ten hours west",
        [] {
            // In a POSIX zone the number counts hours west of UTC, so 9:30 AM on 1 December
            // becomes 11:30 PM on 30 November. The zone has to be a named local: a temporary would
            // be gone before runDate is called.
            const vellumtide::test::ScopedTimeZone honolulu("HST10");
            return OrganizeView::runDate(runOf(1));
        },
        "11/30/26 11:30 PM" },
    { "undo toast moved and relinked", [] { return OrganizeModel::undoToast(2, 1); },
        "Undone: 2 projects are back where they were, history for 1 project points to the old location "
        "again." },
    { "undo toast one moved", [] { return OrganizeModel::undoToast(1, 0); },
        "Undone: 1 project is back where it was." },
    { "undo toast history only", [] { return OrganizeModel::undoToast(0, 1); },
        "Undone: history for 1 project points to the old location again." },
    { "undo toast two histories", [] { return OrganizeModel::undoToast(0, 2); },
        "Undone: history for 2 projects points to the old location again." },
    { "undo toast nothing", [] { return OrganizeModel::undoToast(0, 0); },
        "Undone: nothing could be reversed." },
    { "undo toast with history held back", [] { return OrganizeModel::undoToast(300, 0, 10); },
        "Undone: 300 projects are back where they were, history for 10 projects still points to the new "
        "location." },
    { "undo toast with a folder held back", [] { return OrganizeModel::undoToast(2, 1, 0, 1); },
        "Undone: 2 projects are back where they were, history for 1 project points to the old location "
        "again, 1 project was not put back." },
    { "run toast one", [] { return OrganizeModel::runToast(1, {}); },
        "Moved 1 project. No agent history to update." },
    { "run toast two", [] { return OrganizeModel::runToast(2, report(1, 0, 0, 2, 0, 0)); },
        "Moved 2 projects. Claude Code history followed, 2 Codex threads followed." },
    { "silent drive one", [] { return OrganizeModel::silentDrivesSentence({ "~/gdrive" }); },
        "The drive at ~/gdrive did not answer, so the projects on it are not listed. Refresh once it is "
        "back." },
    { "silent drives two",
        [] {
            return OrganizeModel::silentDrivesSentence({ "~/gdrive", "/media/stick" });
        },
        "The drives at ~/gdrive and /media/stick did not answer, so the projects on them are not listed. "
        "Refresh once they are back." },
    { "silent drives three",
        [] {
            // Three paths get a comma between the first two and none before the "and".
            return OrganizeModel::silentDrivesSentence({ "~/a", "~/b", "~/c" });
        },
        "The drives at ~/a, ~/b and ~/c did not answer, so the projects on them are not listed. Refresh "
        "once they are back." },
    { "pending title without entry", [] { return PendingMoveAlert::title(std::nullopt); }, "Move project?" },
    { "pending title",
        [] {
            // The title names the project by the last part of its path, so /h/work/app reads as
            // app, and the destination does not appear.
            return PendingMoveAlert::title(
                OrganizeEntry { { "/h/work/app", false, {}, {}, false, false, {} }, {}, "/h/Code", {} });
        },
        "Move app?" },
};

class OrganizeTexts : public testing::TestWithParam<TextCase> { };

TEST_P(OrganizeTexts, ReadAsSpecified)
{
    EXPECT_EQ(GetParam().text(), GetParam().expected);
}

// GoogleTest accepts only letters, digits and underscores in a generated test name and refuses
// duplicates, while the rows are named in words with spaces. A new row needs a name that is still
// unique after the conversion.
INSTANTIATE_TEST_SUITE_P(Organize, OrganizeTexts, testing::ValuesIn(textCases),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
