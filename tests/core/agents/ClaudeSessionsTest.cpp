/*
 * Checks how Claude Code sessions are found and which folder, title and date each one gets. The
 * first tests feed transcript lines to the folder reader, once as bytes in memory and once through
 * files that probe its size limits. The later ones build a temporary home with transcripts,
 * desktop records and a ledger, then compare the merged session list or the desktop entries alone.
 * Transcript dates are set explicitly, because a session's date depends on them.
 */
#include "agents/AgentHistoryIndex.h"
#include "agents/AgentLocations.h"
#include "support/AgentPrinters.h"
#include "support/AgentRecords.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vellumtide;
using test::utc;
using test::cwdLine;
using test::summaryLine;

namespace {

// A line of exactly `length` bytes that records `cwd`.
QByteArray paddedCwdLine(const QString& cwd, qsizetype length)
{
    // The line is first built with an empty pad, and the filling then goes in two bytes before its
    // end, between the pad's quotes. For "/h/long" the bare line has 26 bytes, so a length of
    // 262143 adds 262117 x's. The length must not be smaller than the bare line, and it leaves out
    // the line end.
    QByteArray line = R"({"cwd":")" + cwd.toUtf8() + R"(","pad":"")" + "}";
    line.insert(line.size() - 2, QByteArray(length - line.size(), 'x'));
    return line;
}

// A line of `length` bytes that names no folder.
QByteArray filler(qsizetype length)
{
    // The fixed text takes 30 bytes, so subtracting 31 leaves room for a one-byte line end:
    // filler(200000) holds 199969 y's and fills 200000 bytes of a file once its newline is added.
    return R"({"type":"assistant","text":")" + QByteArray(length - 31, 'y') + R"("})";
}

} // namespace

struct HeadCase {
    const char* name;
    QList<QByteArray> lines;
    std::optional<QString> cwd;
};

class ReadCwdTest : public testing::TestWithParam<HeadCase> { };

// A line that can't be used is passed over rather than ending the search, so broken JSON, invalid
// UTF-8 and an empty, relative or numeric cwd all still lead to the good line after them.
TEST_P(ReadCwdTest, TakesTheFirstLineThatRecordsAnAbsoluteFolder)
{
    QByteArray head;
    for (const QByteArray& line : GetParam().lines)
        head += line + '\n';
    EXPECT_EQ(AgentHistoryIndex::readCwd(head), GetParam().cwd);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadCwdTest,
    testing::Values(HeadCase { "cwd_on_line_two", { summaryLine(), cwdLine("/h/app") }, QString("/h/app") },
        HeadCase { "broken_json_then_a_good_line", { R"({"cwd":"/h/bad")", cwdLine("/h/app") }, QString("/h/app") },
        HeadCase { "empty_cwd_then_a_good_line", { R"({"cwd":""})", cwdLine("/h/app") }, QString("/h/app") },
        HeadCase { "relative_cwd_then_a_good_line", { R"({"cwd":"app"})", cwdLine("/h/app") }, QString("/h/app") },
        HeadCase { "number_cwd_then_a_good_line", { R"({"cwd":7})", cwdLine("/h/app") }, QString("/h/app") },
        HeadCase { "invalid_utf8_then_a_good_line", { "{\"cwd\":\"/h/caf\xe9\"}", cwdLine("/h/app") }, QString("/h/app") },
        HeadCase { "array_line", { R"(["cwd","/h/app"])" }, std::nullopt },
        HeadCase { "quoted_word_only_inside_text", { R"({"text":"the \"cwd\" word"})" }, std::nullopt },
        HeadCase { "escapes_undone", { R"({"cwd":"\/h\/My App\u00e9"})" }, QString::fromUtf8("/h/My App\u00e9") },
        HeadCase { "crlf_line_ends", { "{\"cwd\":\"/h/app\"}\r" }, QString("/h/app") },
        HeadCase { "line_of_262143_bytes", { paddedCwdLine("/h/long", 262143) }, QString("/h/long") },
        HeadCase { "line_of_262144_bytes", { paddedCwdLine("/h/long", 262144) }, std::nullopt },
        HeadCase { "nothing", { summaryLine() }, std::nullopt }),
    [](const auto& info) { return test::caseName(info.param.name); });

struct FileCase {
    const char* name;
    QList<QByteArray> lines;
    std::optional<QString> cwd;
};

class ReadCwdFromFileTest : public testing::TestWithParam<FileCase> { };

TEST_P(ReadCwdFromFileTest, ReadsOnlyTheHead)
{
    test::TempHome home;
    const QString path = test::writeLines(home.filePath("s.jsonl"), GetParam().lines);
    EXPECT_EQ(AgentHistoryIndex::readCwdFromFile(path), GetParam().cwd);
}

// Here the offsets matter. The padded line of the second case covers bytes 60000 to 80000, so a
// chunk ending in that range must be joined with the next one. A 300 KiB line is too long to use,
// yet the line after it is still found. The search covers 512 KiB, or 524288 bytes: a cwd after
// 500000 bytes of filler is found, one after 600000 is not.
INSTANTIATE_TEST_SUITE_P(Table, ReadCwdFromFileTest,
    testing::Values(FileCase { "cwd_on_line_two", { summaryLine(), cwdLine("/h/app") }, QString("/h/app") },
        FileCase { "line_across_the_first_chunk_end", { filler(60000), paddedCwdLine("/h/app", 20000) }, QString("/h/app") },
        FileCase { "behind_a_300_KiB_line",
            { paddedCwdLine("/h/decoy", 300 * 1024), cwdLine("/h/app") }, QString("/h/app") },
        FileCase { "past_512_KiB",
            { filler(200000), filler(200000), filler(200000), cwdLine("/h/app") }, std::nullopt },
        FileCase { "just_inside_512_KiB", { filler(200000), filler(200000), filler(100000), cwdLine("/h/app") },
            QString("/h/app") },
        FileCase { "empty_file", {}, std::nullopt }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(ReadCwdFromFileErrorTest, AMissingFileOrAFolderGivesNothing)
{
    test::TempHome home;
    EXPECT_EQ(AgentHistoryIndex::readCwdFromFile(home.filePath("missing.jsonl")), std::nullopt);
    // The folder carries a transcript's name, so the suffix alone must not lead to a result.
    EXPECT_EQ(AgentHistoryIndex::readCwdFromFile(home.makeDir("folder.jsonl")), std::nullopt);
}

class ClaudeHomeTest : public testing::Test {
protected:
    QString session(const QString& folder, const QString& file, const QList<QByteArray>& lines, const char* modified)
    {
        const QString path = test::writeLines(locations.claudeProjects + '/' + folder + '/' + file, lines);
        // Comes after the write, which would otherwise stamp the file with the current time.
        test::setModified(path, utc(modified));
        return path;
    }
    void desktop(const QString& relative, const QByteArray& json)
    {
        home.writeFile("Library/Application Support/Claude/claude-code-sessions/" + relative, json);
    }
    void ledger(const QByteArray& json)
    {
        home.writeFile(home.supportFolder() + "/claude-folder-paths.json", json);
    }

    test::TempHome home;
    // Built from home's path, so it has to be declared after it.
    AgentLocations locations { home.path() };
};

TEST_F(ClaudeHomeTest, EachSessionTakesItsFolderFromTheFirstSourceThatGivesOne)
{
    session("-h-app", "plain.jsonl", { summaryLine(), cwdLine("/h/app") }, "2026-03-01T10:00:00Z");
    session("-h-app", "desk.jsonl", { summaryLine(), cwdLine("/h/app") }, "2026-03-01T10:00:00Z");
    session("-h-app", "archived.jsonl", { cwdLine("/h/app") }, "2026-03-01T10:00:00Z");
    // With no cwd in the transcript or the desktop record and no ledger entry, this session is
    // left out. The name "-h-app" is not turned back into a path, as it could stand for /h/app or
    // /h-app alike.
    session("-h-app", "blank.jsonl", { summaryLine() }, "2026-03-01T10:00:00Z");
    // The suffix is matched by case, and this file and the hidden one below must both be missing
    // from the result.
    session("-h-app", "LOUD.JSONL", { cwdLine("/h/app") }, "2026-03-01T10:00:00Z");
    session("-h-app", ".hidden.jsonl", { cwdLine("/h/app") }, "2026-03-01T10:00:00Z");
    session("-h-new-app", "moved.jsonl", { cwdLine("/h/old-app") }, "2026-03-02T10:00:00Z");
    session("-h-stale", "stale.jsonl", { cwdLine("/h/elsewhere") }, "2026-03-03T10:00:00Z");
    session(".hidden-folder", "x.jsonl", { cwdLine("/h/app") }, "2026-03-01T10:00:00Z");
    home.writeFile(".claude/projects/stray.jsonl", cwdLine("/h/stray"));
    // "/h/new/app" encodes to "-h-new-app", so it replaces the older cwd in that transcript.
    // "/h/renamed-by-hand" doesn't encode to "-h-stale", so that session keeps the transcript's
    // own folder.
    ledger(R"({"-h-new-app":"/h/new/app","-h-stale":"/h/renamed-by-hand"})");
    desktop("a/b/c/local_desk.json",
        R"({"cliSessionId":"desk","sessionId":"local_9","cwd":"/h/desk","title":"Ship it","lastActivityAt":1772445600000})");
    desktop("local_archived.json", R"({"cliSessionId":"archived","sessionId":"local_1","isArchived":true})");
    desktop(".cache/local_blank.json", R"({"cliSessionId":"blank","sessionId":"local_2","cwd":"","title":""})");
    // This record and the next four all claim the session "plain" but must be ignored: wrong
    // suffix case, wrong prefix, extra suffix, broken JSON and no sessionId. If one were accepted,
    // "plain" would gain a desktop ID, and most would also move it to /decoy.
    desktop("local_plain.JSON", R"({"cliSessionId":"plain","sessionId":"decoy","cwd":"/decoy"})");
    desktop("other_plain.json", R"({"cliSessionId":"plain","sessionId":"decoy","cwd":"/decoy"})");
    desktop("local_plain.json.bak", R"({"cliSessionId":"plain","sessionId":"decoy","cwd":"/decoy"})");
    desktop("local_broken.json", R"({"cliSessionId":"plain","sessionId":)");
    desktop("local_nosid.json", R"({"cliSessionId":"plain","cwd":"/decoy"})");

    // The order is compared too: by project folder, then by file name. The desktop time of "desk"
    // is 2026-03-02T10:00:00Z, a day later than its file, so it becomes the session's date.
    const QList<AgentSession> expected {
        { AgentKind::claudeCode, "desk", QString("local_9"), QString("Ship it"), "/h/desk",
            QDateTime::fromMSecsSinceEpoch(1772445600000, Qt::UTC) },
        { AgentKind::claudeCode, "plain", std::nullopt, std::nullopt, "/h/app", utc("2026-03-01T10:00:00Z") },
        { AgentKind::claudeCode, "moved", std::nullopt, std::nullopt, "/h/new/app", utc("2026-03-02T10:00:00Z") },
        { AgentKind::claudeCode, "stale", std::nullopt, std::nullopt, "/h/elsewhere", utc("2026-03-03T10:00:00Z") },
    };
    EXPECT_EQ(AgentHistoryIndex::claudeSessions(locations), expected);
}

TEST_F(ClaudeHomeTest, TheFileDateWinsWhenItIsLaterThanTheDesktopActivity)
{
    session("-h-app", "s.jsonl", { cwdLine("/h/app") }, "2026-03-05T10:00:00Z");
    // 1000 is in milliseconds, one second after the start of 1970, so the transcript's date is the
    // later of the two. The record still supplies the desktop ID.
    desktop("local_s.json", R"({"cliSessionId":"s","sessionId":"d","lastActivityAt":1000})");
    const auto sessions = AgentHistoryIndex::claudeSessions(locations);
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().updatedAt, utc("2026-03-05T10:00:00Z"));
    EXPECT_EQ(sessions.first().desktopID, QString("d"));
}

TEST_F(ClaudeHomeTest, DesktopRecordsKeepTheirTypedMembersOnly)
{
    desktop("local_a.json", R"({"cliSessionId":"a","sessionId":"d1","lastActivityAt":1700000000123.9,"title":"T"})");
    // A member of the wrong type is dropped by itself and doesn't cost the record: the text time,
    // numeric cwd and text flag all fall back to their absent values. In the record above, the
    // fraction of 1700000000123.9 is cut off, not rounded up.
    desktop("x/local_b.json", R"({"cliSessionId":"b","sessionId":"d2","lastActivityAt":"1700000000000","cwd":7,
        "isArchived":"yes"})");
    const auto entries = AgentHistoryIndex::desktopEntries(locations.claudeDesktopSessions);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.value("a"), (AgentHistoryIndex::DesktopEntry { "d1", QString("T"), std::nullopt,
                                      QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC), false }));
    EXPECT_EQ(entries.value("b"), (AgentHistoryIndex::DesktopEntry { "d2", std::nullopt, std::nullopt, std::nullopt, false }));
}

// Which record of a session counts must not follow the order a file system lists them in.
TEST_F(ClaudeHomeTest, OfSeveralDesktopRecordsOfASessionTheNewestCountsAndAmongEqualsTheLastByPath)
{
    // None of the three records for "s" has a time, so the path decides, compared as text:
    // "b/local_10.json" sorts before "b/local_9.json", which makes d9 the last.
    desktop("b/local_9.json", R"({"cliSessionId":"s","sessionId":"d9","cwd":"/h/shop"})");
    desktop("a/local_1.json", R"({"cliSessionId":"s","sessionId":"d1","cwd":"/h/site"})");
    desktop("b/local_10.json", R"({"cliSessionId":"s","sessionId":"d10","cwd":"/h/site"})");
    // Here time decides before path: 2000 beats 1000, and a record without a time loses to a dated
    // one even though local_t3.json comes last.
    desktop("local_t1.json", R"({"cliSessionId":"t","sessionId":"t1","cwd":"/h/a","lastActivityAt":2000})");
    desktop("local_t2.json", R"({"cliSessionId":"t","sessionId":"t2","cwd":"/h/b","lastActivityAt":1000})");
    desktop("local_t3.json", R"({"cliSessionId":"t","sessionId":"t3","cwd":"/h/c"})");
    const auto entries = AgentHistoryIndex::desktopEntries(locations.claudeDesktopSessions);
    EXPECT_EQ(entries.value("s").desktopID, "d9");
    EXPECT_EQ(entries.value("t").desktopID, "t1");
    const QStringList files = AgentHistoryIndex::desktopRecordFiles(locations.claudeDesktopSessions);
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
}

TEST_F(ClaudeHomeTest, NoProjectsFolderOrAnEmptyOneGivesNoSessions)
{
    EXPECT_TRUE(AgentHistoryIndex::claudeSessions(locations).isEmpty());
    home.makeDir(".claude/projects");
    EXPECT_TRUE(AgentHistoryIndex::claudeSessions(locations).isEmpty());
}
