/*
 * Tests the index that finds agent sessions and workspaces by folder. Paths are first brought to a
 * standard form by normalize, which the table checks on its own; the queries then compare folders
 * in that form, whatever spelling was recorded. Each query test builds a small index straight from
 * lists, sessions first and workspaces second, so no files are read. The small helpers fill in the
 * fields a test does not care about, and ids reduces a result to what can be compared at a glance.
 */
#include "agents/AgentHistoryIndex.h"
#include "support/TestNames.h"

#include <QDate>
#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

using namespace vellumtide;

struct NormalizeCase {
    const char* name;
    const char* path;
    const char* normalized;
};

class AgentHistoryIndexNormalizeTest : public testing::TestWithParam<NormalizeCase> { };

TEST_P(AgentHistoryIndexNormalizeTest, StandardizesWithoutResolvingLinks)
{
    EXPECT_EQ(AgentHistoryIndex::normalize(QString::fromUtf8(GetParam().path)),
        QString::fromUtf8(GetParam().normalized));
}

// Works on the text of the path: in the second row "." goes, ".." takes "demo" with it and the
// double slash becomes one. On macOS a path inside /tmp or /var/folders gains /private, but /tmp
// itself stays as it is, and a path that already has the prefix does not get it twice.
INSTANTIATE_TEST_SUITE_P(Table, AgentHistoryIndexNormalizeTest,
    testing::Values(NormalizeCase { "trailing_slash", "/Users/x/demo/", "/Users/x/demo" },
        NormalizeCase { "dot_dot_dot_and_double_slash", "/Users/x/./demo/../code//app", "/Users/x/code/app" },
        NormalizeCase { "root", "/", "/" },
#ifdef Q_OS_MACOS
        NormalizeCase { "inside_tmp", "/tmp/demo", "/private/tmp/demo" },
        NormalizeCase { "inside_var_folders", "/var/folders/a", "/private/var/folders/a" },
#else
        NormalizeCase { "inside_tmp", "/tmp/demo", "/tmp/demo" },
        NormalizeCase { "inside_var_folders", "/var/folders/a", "/var/folders/a" },
#endif
        NormalizeCase { "tmp_itself", "/tmp", "/tmp" },
        NormalizeCase { "already_private", "/private/tmp/x", "/private/tmp/x" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(AgentHistoryIndexTest, RelativePathsAreTakenAgainstTheCurrentFolder)
{
    const QString current = QDir::currentPath();
    EXPECT_EQ(
        AgentHistoryIndex::normalize(QStringLiteral("demo/home/")), current + QStringLiteral("/demo/home"));
    // An empty path is treated as a relative one with nothing in it, so it gives the current
    // folder and not an empty string.
    EXPECT_EQ(AgentHistoryIndex::normalize(QString()), current);
}

namespace {

// Fixes the day and UTC so that only the hour decides the order, whatever the machine's time zone.
QDateTime at(int hour)
{
    return QDateTime(QDate(2026, 3, 1), QTime(hour, 0), Qt::UTC);
}

AgentSession session(const QString& id, const QString& cwd, std::optional<QDateTime> updatedAt = std::nullopt,
    AgentKind agent = AgentKind::claudeCode)
{
    return { agent, id, std::nullopt, std::nullopt, cwd, updatedAt };
}

AgentWorkspace workspace(AgentKind agent, const QString& folder)
{
    return { agent, folder, std::nullopt, displayName(agent), QStringLiteral("bundle") };
}

QStringList ids(const QList<AgentSession>& sessions)
{
    QStringList list;
    for (const AgentSession& s : sessions)
        list.append(s.id);
    return list;
}

} // namespace

TEST(AgentHistoryIndexQueryTest, SessionsUnderAFolderTakeItsSubfoldersButNotItsNamesakeSiblings)
{
    // "/h/app2" begins with the same letters as "/h/app" but is another folder, so a plain prefix
    // test would be wrong; the match must end at a slash. "/h/x/../app/./api" counts because it
    // normalizes to "/h/app/api".
    const AgentHistoryIndex index { { session("app", "/h/app/"), session("web", "/h/app/web"),
                                        session("app2", "/h/app2"), session("parent", "/h"),
                                        session("dotted", "/h/x/../app/./api") },
        {} };
    EXPECT_EQ(ids(index.sessionsUnder("/h/app")), (QStringList { "app", "web", "dotted" }));
    EXPECT_EQ(ids(index.sessionsUnder("/h/app/")), (QStringList { "app", "web", "dotted" }));
    // The root already ends in a slash, so adding one before comparing would look for "//" and
    // find nothing. All five sessions must come back.
    EXPECT_EQ(ids(index.sessionsUnder("/")).size(), 5);
    EXPECT_EQ(ids(index.sessionsAt("/h")), (QStringList { "parent" }));
    EXPECT_EQ(ids(index.sessionsAt("/h/app")), (QStringList { "app" }));
}

TEST(AgentHistoryIndexQueryTest, NewestComeFirstAndUndatedLastInIndexOrder)
{
    // "ten" and "codex-ten" share one time, so their order can come only from the index; the sort
    // must keep equal entries as they were. The same holds for the two undated ones, which go
    // after every dated session.
    const AgentHistoryIndex index { { session("ten", "/h/a", at(10)), session("undated1", "/h/a"),
                                        session("noon", "/h/a", at(12)), session("undated2", "/h/a"),
                                        session("codex-ten", "/h/a", at(10), AgentKind::codex) },
        {} };
    const QStringList expected { "noon", "ten", "codex-ten", "undated1", "undated2" };
    EXPECT_EQ(ids(index.sessionsUnder("/h/a")), expected);
    EXPECT_EQ(ids(index.sessionsAt("/h/a")), expected);
}

TEST(AgentHistoryIndexQueryTest, ComposedAndDecomposedAccentsNameOneFolder)
{
    // The same name in two encodings: the accented letter as one code point, or an e followed by a
    // combining accent. As strings they differ, yet a query in one form must find records in the
    // other.
    const QString composed = QString::fromUtf8("/h/Caf\u00e9");
    const QString decomposed = QString::fromUtf8("/h/Cafe\u0301");
    const AgentHistoryIndex index { { session("nfd", decomposed + "/web") },
        { workspace(AgentKind::vscode, decomposed) } };
    EXPECT_EQ(ids(index.sessionsUnder(composed)), (QStringList { "nfd" }));
    EXPECT_EQ(index.workspacesAt(composed).size(), 1);
    // Matching ignores the encoding, but the paths handed out keep the recorded, decomposed form.
    EXPECT_EQ(index.normalizedPaths(), (QSet<QString> { decomposed, decomposed + "/web" }));
}

TEST(AgentHistoryIndexQueryTest, WorkspacesAtAFolderKeepIndexOrderAndExcludeSubfolders)
{
    const AgentHistoryIndex index { {},
        { workspace(AgentKind::vscode, "/h/app"), workspace(AgentKind::cursor, "/h/app/web"),
            workspace(AgentKind::cursor, "/h/app/") } };
    const auto found = index.workspacesAt("/h/app");
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].agent, AgentKind::vscode);
    // The workspace comes back with its folder as recorded, trailing slash included; normalizing
    // serves the comparison only.
    EXPECT_EQ(found[1].folder, "/h/app/");
    // Three workspaces give two paths, since "/h/app" and "/h/app/" fall together.
    EXPECT_EQ(index.normalizedPaths(), (QSet<QString> { "/h/app", "/h/app/web" }));
}

TEST(AgentHistoryIndexQueryTest, EmptyIsOneSharedIndexWithNothingInIt)
{
    // Compares addresses, not contents: both calls must return the same object.
    EXPECT_EQ(&AgentHistoryIndex::empty(), &AgentHistoryIndex::empty());
    EXPECT_TRUE(AgentHistoryIndex::empty().sessions.isEmpty());
    EXPECT_TRUE(AgentHistoryIndex::empty().workspaces.isEmpty());
}
