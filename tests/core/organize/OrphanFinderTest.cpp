/*
 * Checks how histories whose folder is gone are gathered into orphans, and how a new home is
 * proposed for each. One test runs the whole search over a temporary home with real folders on
 * disk. The others call the name matching and its edit distance directly, with made-up paths that
 * need no disk. The expected lists are exact, so a change in filtering, sorting or tie handling
 * shows up as a failed comparison.
 */
#include "organize/OrphanFinder.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// The day doubles as the session's id, so sessions of one folder differ by day. Without a day the
// id is "0" and the session has no date.
AgentSession session(AgentKind agent, const QString& cwd, std::optional<int> day)
{
    std::optional<QDateTime> date;
    // An invalid QTime makes QDateTime start at midnight, so sessions of the same day tie exactly.
    if (day) date = QDateTime(QDate(2025, 1, *day), QTime(), Qt::UTC);
    return { agent, QString::number(day.value_or(0)), std::nullopt, std::nullopt, cwd, date };
}

struct SuggestCase {
    const char* name;
    const char* missing;
    QStringList candidates;
    std::optional<QString> suggestion;
};

class Suggestion : public testing::TestWithParam<SuggestCase> { };

} // namespace

TEST(OrphanFinder, GroupsMissingFoldersNewestFirstAndLeavesWhatIsNoOrphan)
{
    test::TempHome home;
    const QString h = home.path();
    home.writeFile("repo/.git/HEAD");
    // With the home itself a repository, a rule that skips folders inside a repository must not
    // count this one, or every orphan below would vanish.
    home.writeFile(".git/HEAD");
    home.makeDir("Code/webshop");
    const QList<AgentSession> sessions {
        session(AgentKind::claudeCode, h + "/gone", 1),
        session(AgentKind::codex, h + "/gone", 3),
        session(AgentKind::cursor, h + "/lost", 9),
        session(AgentKind::claudeCode, h + "/gone/sub", std::nullopt),
        session(AgentKind::claudeCode, h + "/.hidden/app", 5),
        session(AgentKind::claudeCode, h + "/repo/removed", 5),
        session(AgentKind::claudeCode, h + "/archived/app", 5),
        session(AgentKind::claudeCode, h, 5),
        session(AgentKind::claudeCode, "/outside/app", 5),
        session(AgentKind::codex, h + "/WebShop", 2),
        session(AgentKind::codex, h + "/beta", 2),
        session(AgentKind::codex, h + "/alpha", 2),
    };

    // The same candidate is given with and without a trailing slash. It has to count once, because
    // two exact matches yield no suggestion. "Code/none" is never created; its name is one edit
    // from "gone", which must still get no suggestion.
    const auto orphans
        = OrphanFinder::find(sessions, { h + "/Code/webshop", h + "/Code/webshop/", h + "/Code/none" },
            HomeMap::of(h, QProcessEnvironment::systemEnvironment(), { h + "/Code" }), { h + "/archived/" });

    QStringList missing;
    for (const OrphanedHistory& orphan : orphans)
        missing.append(orphan.missingPath);
    // The newest session dates each folder: gone has day 3, the next three tie on day 2 and follow
    // case-sensitive path order, so "WebShop" precedes "alpha". The undated folder comes last.
    EXPECT_EQ(
        missing, QStringList({ h + "/gone", h + "/WebShop", h + "/alpha", h + "/beta", h + "/gone/sub" }));
    EXPECT_EQ(orphans[0].sessions, QList<AgentSession>({ sessions[1], sessions[0] }));
    EXPECT_EQ(orphans[0].sessionCount(AgentKind::codex), 1);
    EXPECT_EQ(orphans[1].suggestion, h + "/Code/webshop");
    EXPECT_EQ(orphans[0].suggestion, std::nullopt);
}

TEST_P(Suggestion, PicksTheOnePlausibleNewHome)
{
    EXPECT_EQ(OrphanFinder::suggestion(GetParam().missing, GetParam().candidates), GetParam().suggestion);
}

// An exact name is looked for before a near one, and a tie gives nothing. "my-app" becomes
// "myapp2" in two edits, while "my_app" is only one edit away, yet the closer of two near names is
// not picked.
INSTANTIATE_TEST_SUITE_P(OrphanFinder, Suggestion,
    testing::Values(SuggestCase { "exact ignoring case", "/h/WebShop", { "/h/Code/webshop", "/h/Code/other" },
                        "/h/Code/webshop" },
        SuggestCase { "two exact names", "/h/webshop", { "/h/a/webshop", "/h/b/webshop", "/h/c/webshops" },
            std::nullopt },
        SuggestCase { "too short for fuzzy", "/h/api", { "/h/apis" }, std::nullopt },
        SuggestCase { "one near name", "/h/my-app", { "/h/myapp2" }, "/h/myapp2" },
        SuggestCase { "two near names", "/h/my-app", { "/h/myapp2", "/h/my_app" }, std::nullopt },
        SuggestCase {
            "accents count as one character", "/h/cafe\u0301s", { "/h/cafe\u0301" }, "/h/cafe\u0301" }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(OrphanFinder, EditDistanceCountsUserPerceivedCharacters)
{
    // Dropping the "f" and appending "n" makes two edits.
    EXPECT_EQ(OrphanFinder::editDistance("flaw", "lawn", 2), 2);
    EXPECT_EQ(OrphanFinder::editDistance("ab", "abcde", 2), 3);
    EXPECT_EQ(OrphanFinder::editDistance("", "ab", 2), 2);
    // The result is not clipped by the third argument: six replacements are reported as 6 although
    // 2 is passed.
    EXPECT_EQ(OrphanFinder::editDistance("abcdef", "ghijkl", 2), 6);
    EXPECT_EQ(OrphanFinder::editDistance("e\u0301", "x", 2), 1);
}
