/*
 * Pins down the values that other code and stored data depend on: the names and order of the agent
 * kinds, equality of sessions, the places looked in below a home, and the folder key made from a
 * project path. Nothing is read from disk; the locations are plain strings built from "/h".
 */
#include "agents/AgentLocations.h"
#include "agents/AgentRelinker.h"
#include "agents/AgentSession.h"
#include "base/AppSupport.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;

TEST(AgentKindTest, RawValuesNamesAndOrderAreTheStoredOnes)
{
    // Index i means the same kind in both lists and in allAgentKinds, so a new kind has to be
    // added at one position in all three. The count is asserted first because the loop indexes up
    // to 4.
    const QStringList raw { "claudeCode", "codex", "cursor", "vscode", "antigravity" };
    const QStringList names { "Claude Code", "Codex", "Cursor", "VS Code", "Antigravity" };
    ASSERT_EQ(allAgentKinds().size(), 5);
    for (int i = 0; i < 5; ++i) {
        const AgentKind kind = allAgentKinds()[i];
        EXPECT_EQ(toString(kind), raw[i]);
        EXPECT_EQ(agentKindFromString(raw[i]), kind);
        EXPECT_EQ(displayName(kind), names[i]);
        // Only the first two kinds keep sessions; the three editors have workspaces alone.
        EXPECT_EQ(hasSessions(kind), i < 2);
    }
    // The reverse lookup is exact: a different capital or an empty string gives nullopt, not a
    // default kind.
    EXPECT_EQ(agentKindFromString("ClaudeCode"), std::nullopt);
    EXPECT_EQ(agentKindFromString(""), std::nullopt);
}

TEST(AgentSessionTest, SessionsWithOneIdAndAnotherTitleDiffer)
{
    AgentSession a { AgentKind::codex, "t1", std::nullopt, QString("Fix"), "/h/app", std::nullopt };
    AgentSession b = a;
    EXPECT_EQ(a, b);
    // Equal sessions must hash alike, or a QSet or QHash would fail to find them.
    EXPECT_EQ(qHash(a), qHash(b));
    b.title = std::nullopt;
    // The id alone does not decide equality. A change of title makes a different session, and a
    // missing title differs from a given one.
    EXPECT_NE(a, b);
}

TEST(AgentLocationsTest, EveryLocationLiesBelowTheGivenHome)
{
    const AgentLocations locations("/h");
    EXPECT_EQ(locations.claudeProjects, "/h/.claude/projects");
    EXPECT_EQ(locations.claudeDesktopSessions, "/h/Library/Application Support/Claude/claude-code-sessions");
    EXPECT_EQ(locations.claudeConfig, "/h/.claude.json");
    EXPECT_EQ(locations.codexHome, "/h/.codex");
    EXPECT_EQ(locations.claudeFolderLedger, AppSupport::folder("/h") + "/claude-folder-paths.json");
    // Joins each storage into one line, so a single comparison covers every field and the order,
    // and a failure prints readable rows.
    QStringList rows;
    for (const EditorStorage& storage : locations.editorStorages)
        rows.append(QStringList { toString(storage.agent), storage.appName, storage.appBundleID, storage.url }.join('|'));
    QStringList expected {
        "cursor|Cursor|com.todesktop.230313mzl4w4u92|/h/Library/Application Support/Cursor/User/workspaceStorage",
        "vscode|VS Code|com.microsoft.VSCode|/h/Library/Application Support/Code/User/workspaceStorage",
        "antigravity|Antigravity|com.google.antigravity|/h/Library/Application Support/Antigravity/User/workspaceStorage",
        "antigravity|Antigravity IDE|com.google.antigravity-ide|/h/Library/Application Support/Antigravity IDE/User/workspaceStorage",
    };
#ifdef Q_OS_LINUX
    // The Linux folders come after the four common ones, so positions 0 to 3 mean the same on each
    // platform; the load tests pick storages by those positions.
    expected += QStringList {
        "cursor|Cursor|com.todesktop.230313mzl4w4u92|/h/.config/Cursor/User/workspaceStorage",
        "vscode|VS Code|com.microsoft.VSCode|/h/.config/Code/User/workspaceStorage",
        "antigravity|Antigravity|com.google.antigravity|/h/.config/Antigravity/User/workspaceStorage",
        "antigravity|Antigravity IDE|com.google.antigravity-ide|/h/.config/Antigravity IDE/User/workspaceStorage",
    };
#endif
    EXPECT_EQ(rows, expected);
}

struct KeyCase {
    const char* name;
    QString path;
    QString key;
};

class ClaudeProjectKeyTest : public testing::TestWithParam<KeyCase> { };

TEST_P(ClaudeProjectKeyTest, KeepsAsciiLettersAndDigitsAndDashesEveryOtherCharacter)
{
    EXPECT_EQ(AgentRelinker::claudeProjectKey(GetParam().path), GetParam().key);
}

// What counts is a character as a reader sees it, not a code unit. An e with a combining accent
// becomes one dash, so both spellings of the name give the same key instead of one keeping its
// "e". The family emoji is five code points joined into one character, so "/x/" plus the emoji
// gives "-x--". Different paths can share a key, as a dot, a space and an underscore all turn into
// a dash.
INSTANTIATE_TEST_SUITE_P(Table, ClaudeProjectKeyTest,
    testing::Values(KeyCase { "spaces_and_dots", "/Users/ana/My Project.beta", "-Users-ana-My-Project-beta" },
        KeyCase { "composed_accent", QString::fromUtf8("/Users/ana/Caf\u00e9"), "-Users-ana-Caf-" },
        KeyCase { "decomposed_accent", QString::fromUtf8("/Users/ana/Cafe\u0301"), "-Users-ana-Caf-" },
        KeyCase { "crlf_is_one_character", "/a\r\nb", "-a-b" },
        KeyCase { "family_emoji_is_one_character", QString::fromUtf8("/x/\U0001F468\u200D\U0001F469\u200D\U0001F467"), "-x--" },
        KeyCase { "underscore_and_digits", "/srv/app_2024", "-srv-app-2024" },
        KeyCase { "empty", "", "" }),
    [](const auto& info) { return test::caseName(info.param.name); });
