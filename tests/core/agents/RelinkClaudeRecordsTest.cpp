/*
 * Checks the edits that follow a project folder's move through Claude's own JSON files. Two tables
 * test the pure text functions, one that rewrites paths in desktop session records and one that
 * adds entries to the projects settings. Both give new text, nothing to change, or a failure with
 * its reason. The fixture tests then run whole steps on a temporary home, comparing counts,
 * warnings and file contents between preview and real runs. The last test covers the check made
 * just before a file is replaced.
 */
#include "agents/AgentRelinker.h"
#include "agents/RelinkSteps.h"
#include "support/AgentPrinters.h"
#include "support/RelinkHome.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeDigest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vellumtide;
using testing::ElementsAre;
using Outcome = AgentRelinker::EditOutcome;

namespace {

const QString kNotMatched = "in-place rewrite did not match the expected result; left untouched";

Outcome edited(const char* text)
{
    return QString::fromUtf8(text);
}

Outcome failed(const QString& reason)
{
    return AgentRelinker::EditFailure { reason };
}

const Outcome kNothing = AgentRelinker::NothingToChange {};

// The paths come last and have defaults, so a case names them only when it needs something other
// than /a/app moving to /a/Code/app.
struct EditCase {
    const char* name;
    QString text;
    Outcome outcome;
    QString from = "/a/app";
    QString to = "/a/Code/app";
};

// Case names here are free text with spaces, which gtest doesn't accept in a test name, so they
// are converted first.
std::string caseName(const testing::TestParamInfo<EditCase>& info)
{
    return test::caseName(info.param.name);
}

} // namespace

class DesktopSessionEditTest : public testing::TestWithParam<EditCase> { };

TEST_P(DesktopSessionEditTest, RewritesOnlyThePathFieldsInPlace)
{
    EXPECT_EQ(AgentRelinker::rewriteDesktopSession(GetParam().text, GetParam().from, GetParam().to),
        GetParam().outcome);
}

// The edit works on the text itself: "1.50" and odd spacing survive, which writing the JSON anew
// would lose. A path matches whole or up to a slash, so "/a/apple" is left alone. Where text and
// parsed values can't be brought into line, as with "\/a\/app", the whole edit fails, even if
// another field could have been changed. Dots and "$1" are plain characters, and a backslash in
// the new path is escaped for JSON. Composed and decomposed accents match each other: "/a/café"
// has 7 QChars composed but 8 decomposed, so the cut must follow the record's own spelling.
INSTANTIATE_TEST_SUITE_P(AgentRelinker, DesktopSessionEditTest,
    testing::Values(EditCase { "cwd is the old path", R"({"cwd":"/a/app","n":1.50})",
                        edited(R"({"cwd":"/a/Code/app","n":1.50})") },
        EditCase { "gitRoot inside it keeps the rest", "{\"gitRoot\" :\n \"/a/app/web\"}",
            edited("{\"gitRoot\" :\n \"/a/Code/app/web\"}") },
        EditCase { "sibling that only begins like it", R"({"cwd":"/a/apple"})", kNothing },
        EditCase { "other members never change", R"({"title":"/a/app","cwd":"/b"})", kNothing },
        EditCase { "object inside an array", R"({"steps":[{"originCwd":"/a/app"},2]})",
            edited(R"({"steps":[{"originCwd":"/a/Code/app"},2]})") },
        EditCase { "nested object", R"({"w":{"commonDir":"/a/app/.git","note":"/a/app"}})",
            edited(R"({"w":{"commonDir":"/a/Code/app/.git","note":"/a/app"}})") },
        EditCase {
            "array inside an array", R"({"cwd":"/a/app","s":[[{"cwd":"/a/app"}]]})", failed(kNotMatched) },
        EditCase { "escaped slashes", R"({"cwd":"\/a\/app"})", failed(kNotMatched) },
        EditCase { "not JSON", R"({"cwd":)", failed("not valid JSON") },
        EditCase { "pattern characters in the paths",
            R"j({"cwd":"/a/app.v2 (1)/x","gitRoot":"/a/appXv2 (1)"})j",
            edited(R"j({"cwd":"/a/$1\\n/x","gitRoot":"/a/appXv2 (1)"})j"), "/a/app.v2 (1)", "/a/$1\\n" },
        EditCase { "decomposed accent matches the composed path", "{\"cwd\":\"/a/caf\xC3\xA9\"}",
            edited("{\"cwd\":\"/b\"}"), "/a/cafe\xCC\x81", "/b" },
        EditCase { "decomposed record keeps the decomposed folder below the path",
            "{\"cwd\":\"/a/cafe\xCC\x81/re\xCC\x81sume\xCC\x81\",\"gitRoot\":\"/a/cafe\xCC\x81\"}",
            edited("{\"cwd\":\"/b/re\xCC\x81sume\xCC\x81\",\"gitRoot\":\"/b\"}"), "/a/cafe\xCC\x81", "/b" },
        EditCase { "composed path given for a decomposed record",
            "{\"cwd\":\"/a/cafe\xCC\x81/re\xCC\x81sume\xCC\x81\"}",
            edited("{\"cwd\":\"/b/re\xCC\x81sume\xCC\x81\"}"), "/a/caf\xC3\xA9", "/b" }),
    caseName);

class ClaudeConfigEditTest : public testing::TestWithParam<EditCase> { };

TEST_P(ClaudeConfigEditTest, AddsTheNewEntriesBesideTheOldOnes)
{
    EXPECT_EQ(AgentRelinker::rewriteClaudeConfigProjects(GetParam().text, GetParam().from, GetParam().to),
        GetParam().outcome);
}

// Old entries stay as written, and the copies go in at the start of the object, compact and sorted
// by key: "/a/Code/app" comes before "/a/Code/app/web" although the text lists them the other way
// round, and "z" and "a" swap places inside the copy. An entry already present for the new path is
// not overwritten. Only the top-level projects object counts, not the one inside "tips". An array
// there means nothing to do, while broken JSON is a failure.
INSTANTIATE_TEST_SUITE_P(AgentRelinker, ClaudeConfigEditTest,
    testing::Values(
        EditCase { "one entry written compactly first", "{\"projects\": {\n  \"/a/app\": { \"k\": 1 }\n}}",
            edited("{\"projects\": {\"/a/Code/app\":{\"k\":1},\n  \"/a/app\": { \"k\": 1 }\n}}") },
        EditCase { "two entries in key order",
            R"({"projects":{"/a/app/web":{"z":[1],"a":null},"/a/app":{}}})",
            edited(
                R"({"projects":{"/a/Code/app":{},"/a/Code/app/web":{"a":null,"z":[1]},"/a/app/web":{"z":[1],"a":null},"/a/app":{}}})") },
        EditCase {
            "new path already there", R"({"projects":{"/a/app":{"k":1},"/a/Code/app":{"k":2}}})", kNothing },
        EditCase { "projects object earlier in the text",
            R"({"tips":{"projects":{}},"oauthAccount":{"token":"x"},"projects":{"/a/app":{"projects":{}}}})",
            edited(
                R"({"tips":{"projects":{}},"oauthAccount":{"token":"x"},"projects":{"/a/Code/app":{"projects":{}},"/a/app":{"projects":{}}}})") },
        EditCase { "no projects object", R"({"projects":[]})", kNothing },
        EditCase { "not JSON", R"({"projects":{)", failed("~/.claude.json is not valid JSON") }),
    caseName);

namespace {

class ClaudeRecordsStepTest : public testing::Test {
protected:
    QString record(const QString& name, const QString& text) const
    {
        return test::writeText(home, QString(test::desktopSessionsFolder) + "/" + name, text);
    }

    test::TempHome home;
    // Takes its locations from home, so it must be declared after it.
    AgentRelinker relinker { AgentLocations(home.path()), test::noAgentRunning() };
};

} // namespace

TEST_F(ClaudeRecordsStepTest, PreviewCountsTheRecordsAndLeavesThemAsTheyAre)
{
    record("a/local_1.json", R"({"cwd":"/a/app"})");
    record("a/b/local_2.json", R"({"gitRoot":"/a/app/x"})");
    record("local_3.json", R"({"originCwd":"/a/app"})");
    // This record and the next hold the old path too, but their suffixes rule them out, which
    // leaves three at differing depths to be counted.
    record("local_4.JSON", R"({"cwd":"/a/app"})");
    record("local_5.json.bak", R"({"cwd":"/a/app"})");
    const auto before = test::treeDigest(home.path());

    const RelinkReport preview = relinker.relinkClaudeDesktopSessions("/a/app", "/a/Code/app", true);

    EXPECT_EQ(preview.claudeDesktopSessions, 3);
    EXPECT_EQ(test::treeDigest(home.path()), before);
    // The real run comes after the digest check, because it changes the files. Its report must
    // equal the preview's, so a preview can be relied on to give the same counts.
    EXPECT_EQ(relinker.relinkClaudeDesktopSessions("/a/app", "/a/Code/app", false), preview);
    EXPECT_EQ(test::readBytes(home.filePath(QString(test::desktopSessionsFolder) + "/local_3.json")),
        R"({"originCwd":"/a/Code/app"})");
}

TEST_F(ClaudeRecordsStepTest, ARecordThatIsNotJSONIsNamedAndNotCounted)
{
    record("local_bad.json", "{");

    const RelinkReport report = relinker.relinkClaudeDesktopSessions("/a/app", "/a/Code/app", false);

    EXPECT_EQ(report.claudeDesktopSessions, 0);
    // The failure becomes a warning carrying the file's name, and the step still returns its
    // report.
    EXPECT_THAT(report.warnings, ElementsAre("Claude desktop session local_bad.json: not valid JSON"));
}

TEST_F(ClaudeRecordsStepTest, ProjectSettingsCountAddedEntriesAndWarnAboutABrokenFile)
{
    EXPECT_EQ(
        relinker.relinkClaudeProjectSettings("/a/app", "/a/Code/app", false), RelinkReport()); // no file

    test::writeText(home, ".claude.json", R"({"projects":{"/a/app":{},"/a/app/web":{}}})");
    // Counts entries, not files: the folder itself and its "web" subfolder make 2. The second run
    // finds both new paths in place and reports nothing, so repeating the step does no harm.
    EXPECT_EQ(relinker.relinkClaudeProjectSettings("/a/app", "/a/Code/app", false).claudeProjectSettings, 2);
    EXPECT_EQ(relinker.relinkClaudeProjectSettings("/a/app", "/a/Code/app", false),
        RelinkReport()); // added already

    test::writeText(home, ".claude.json", "{");
    EXPECT_THAT(relinker.relinkClaudeProjectSettings("/a/app", "/a/Code/app", false).warnings,
        ElementsAre("Claude Code project settings: ~/.claude.json is not valid JSON"));
}

TEST_F(ClaudeRecordsStepTest, AFileChangedSinceItWasReadIsLeftAlone)
{
    const QString path = record("local_1.json", "written by Claude since");

    // The second argument is the text the edit was based on. It no longer matches what the file
    // holds, so the replacement is refused with a reason and the newer contents stay.
    const auto reason = relink::replaceFile(path, "what the edit began from", "edited");

    EXPECT_EQ(reason, "it changed while it was being edited; left untouched");
    EXPECT_EQ(test::readBytes(path), "written by Claude since");
}
