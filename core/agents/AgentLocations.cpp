/*
 * Builds the record locations below a home folder by joining strings, without checking that they
 * exist. The editors come from a table whose rows are combined with each configuration root,
 * giving one storage per pair.
 */
#include "agents/AgentLocations.h"

#include "base/AppSupport.h"

namespace vellumtide {

namespace {

struct Editor {
    AgentKind agent;
    const char* appName;
    const char* appBundleID;
    const char* folder;
};

// An agent may have several rows, as antigravity does, and appName then tells its storages apart.
// The folder can differ from the name: "VS Code" keeps its data under "Code".
constexpr Editor kEditors[] = {
    { AgentKind::cursor, "Cursor", "com.todesktop.230313mzl4w4u92", "Cursor" },
    { AgentKind::vscode, "VS Code", "com.microsoft.VSCode", "Code" },
    { AgentKind::antigravity, "Antigravity", "com.google.antigravity", "Antigravity" },
    { AgentKind::antigravity, "Antigravity IDE", "com.google.antigravity-ide", "Antigravity IDE" },
};

// The folders below which the editors keep "<editor>/User/workspaceStorage", in the order they are read.
QStringList editorConfigRoots(const QString& home)
{
    QStringList roots { home + QStringLiteral("/Library/Application Support") };
#ifdef Q_OS_LINUX
    // Where these editors keep the same storage on Linux; read after the specified place, never instead.
    roots.append(home + QStringLiteral("/.config"));
#endif
    return roots;
}

QList<EditorStorage> editorStorages(const QString& home)
{
    QList<EditorStorage> storages;
    // Roots form the outer loop, so the four editors of the first root precede those of the
    // second: eight storages on Linux, four elsewhere.
    for (const QString& root : editorConfigRoots(home)) {
        for (const Editor& editor : kEditors) {
            storages.append(
                { editor.agent, QString::fromUtf8(editor.appName), QString::fromUtf8(editor.appBundleID),
                    root + QLatin1Char('/') + QString::fromUtf8(editor.folder)
                        + QStringLiteral("/User/workspaceStorage") });
        }
    }
    return storages;
}

} // namespace

// Members are initialised in the header's order, so codexHome must stay declared before
// codexConfig, which is built from it. The qualified call is needed because the member
// editorStorages hides the function of that name.
AgentLocations::AgentLocations(const QString& home)
    : claudeProjects(home + QStringLiteral("/.claude/projects"))
    , claudeDesktopSessions(home + QStringLiteral("/Library/Application Support/Claude/claude-code-sessions"))
    , claudeConfig(home + QStringLiteral("/.claude.json"))
    , codexHome(home + QStringLiteral("/.codex"))
    , codexConfig(codexHome + QStringLiteral("/config.toml"))
    , editorStorages(vellumtide::editorStorages(home))
    , claudeFolderLedger(AppSupport::folder(home) + QStringLiteral("/claude-folder-paths.json"))
{
}

} // namespace vellumtide
