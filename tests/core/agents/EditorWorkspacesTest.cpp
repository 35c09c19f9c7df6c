/*
 * Checks how an editor's workspace storage is turned into a list of recently used folders. Each
 * entry is a folder with a workspace.json, whose file URL names the project, and perhaps a state
 * file whose date tells when it was last used. One table tries single records for the URL rules,
 * and a further test reads a whole storage folder with good, broken and hidden entries.
 */
#include "agents/AgentHistoryIndex.h"
#include "agents/AgentLocations.h"
#include "support/AgentPrinters.h"
#include "support/AgentRecords.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace vellumtide;
using test::utc;

namespace {

// Depends on the order of editorStorages: the entry at index 1 must be the one for VS Code, or the
// expected kind and names below no longer fit.
const EditorStorage& vscode(const AgentLocations& locations)
{
    return locations.editorStorages.at(1);
}

} // namespace

struct RecordCase {
    const char* name;
    QByteArray json;
    std::optional<QString> folder;
};

class WorkspaceRecordTest : public testing::TestWithParam<RecordCase> { };

TEST_P(WorkspaceRecordTest, TakesOnlyAFileUrlOfAnAbsoluteFolder)
{
    test::TempHome home;
    const AgentLocations locations(home.path());
    const QString entry = vscode(locations).url + "/0a1b";
    // Cuts the home path and its slash off the entry, because the file is written by a path
    // relative to home.
    home.writeFile(entry.mid(home.path().size() + 1) + "/workspace.json", GetParam().json);
    const auto found = AgentHistoryIndex::workspace(entry, vscode(locations));
    EXPECT_EQ(found ? std::optional(found->folder) : std::nullopt, GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkspaceRecordTest,
    testing::Values(RecordCase { "percent_decoded", R"({"folder":"file:///Users/ana/My%20App"})", QString("/Users/ana/My App") },
        RecordCase { "trailing_slash_dropped", R"({"folder":"file:///h/app/"})", QString("/h/app") },
        RecordCase { "utf8_escapes", R"({"folder":"file:///h/Caf%C3%A9"})", QString::fromUtf8("/h/Caf\u00e9") },
        RecordCase { "root_url_names_no_folder", R"({"folder":"file:///"})", std::nullopt },
        RecordCase { "remote_scheme", R"({"folder":"vscode-remote://ssh-remote+box/h/app"})", std::nullopt },
        RecordCase { "raw_space_is_no_url", R"({"folder":"file:///h/My App"})", std::nullopt },
        RecordCase { "no_folder_member", R"({"workspace":"file:///h/a.code-workspace"})", std::nullopt },
        RecordCase { "empty_object", "{}", std::nullopt },
        RecordCase { "array", R"(["file:///h/app"])", std::nullopt },
        RecordCase { "invalid_json", R"({"folder":"file:///h/app")", std::nullopt },
        RecordCase { "number_folder", R"({"folder":7})", std::nullopt }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(EditorStorageTest, LastUseIsTheStateFileDateElseTheFoldersOwn)
{
    test::TempHome home;
    const AgentLocations locations(home.path());
    const QString storage = vscode(locations).url;
    const QString withState = storage + "/a";
    const QString withoutState = storage + "/b";
    test::writeLines(withState + "/workspace.json", { R"({"folder":"file:///h/one"})" });
    test::writeLines(withState + "/state.vscdb", { "binary" });
    test::writeLines(withoutState + "/workspace.json", { R"({"folder":"file:///h/two"})" });
    test::writeLines(storage + "/c/workspace.json", { "[]" }); // spoils only itself
    test::writeLines(storage + "/.hidden/workspace.json", { R"({"folder":"file:///h/hidden"})" });
    // Dates are set after all the writing, since adding a file to a folder changes the folder's
    // own date. Entry "a" gets a folder date a month older than its state file, so the result
    // shows which one was used; "b" has no state file and falls back to its folder.
    test::setModified(withState + "/state.vscdb", utc("2026-02-01T08:00:00Z"));
    test::setModified(withState, utc("2026-01-01T08:00:00Z"));
    test::setModified(withoutState, utc("2026-01-15T08:00:00Z"));

    const QList<AgentWorkspace> expected {
        { AgentKind::vscode, "/h/one", utc("2026-02-01T08:00:00Z"), "VS Code", "com.microsoft.VSCode" },
        { AgentKind::vscode, "/h/two", utc("2026-01-15T08:00:00Z"), "VS Code", "com.microsoft.VSCode" },
    };
    EXPECT_EQ(AgentHistoryIndex::workspacesIn(vscode(locations)), expected);
    // Nothing was written for this other storage, and that must read as an empty list.
    EXPECT_TRUE(AgentHistoryIndex::workspacesIn(locations.editorStorages.at(0)).isEmpty());
}
