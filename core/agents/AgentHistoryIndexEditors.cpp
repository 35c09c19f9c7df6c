/*
 * Turns the entries of an editor's workspace storage into workspaces. workspacesIn lists the
 * entries in name order and hands each to workspace, which takes the folder from the entry's
 * workspace.json and the time of last use from the file system. An entry without a usable folder
 * is dropped, while one without a date is kept.
 */
#include "agents/AgentHistoryIndex.h"

#include "agents/RecordedPath.h"
#include "base/JsonValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QUrl>

namespace vellumtide {

namespace {

std::optional<QString> workspaceFolder(const QString& entry)
{
    QFile record(entry + QStringLiteral("/workspace.json"));
    if (!record.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto object = jsonObject(record.readAll());
    if (!object) return std::nullopt;
    const QJsonValue folder = object->value(QLatin1String("folder"));
    if (!folder.isString()) return std::nullopt;
    const QUrl url(folder.toString(), QUrl::StrictMode);
    // A folder opened over another scheme, such as "vscode-remote", has no local path here and is
    // passed over.
    if (!url.isValid() || url.scheme() != QLatin1String("file")) return std::nullopt;
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return recordedFolder(path); // "file:///" names no folder
}

std::optional<QDateTime> lastUsed(const QFileInfo& entry)
{
    // The state file's date comes first; the entry's own date only stands in when that file is
    // missing or has no valid date.
    for (const QFileInfo& candidate :
        { QFileInfo(entry.filePath() + QStringLiteral("/state.vscdb")), entry }) {
        const QDateTime date = candidate.lastModified();
        if (candidate.exists() && date.isValid()) return date.toUTC();
    }
    return std::nullopt;
}

} // namespace

QList<AgentWorkspace> AgentHistoryIndex::workspacesIn(const EditorStorage& storage)
{
    QList<AgentWorkspace> workspaces;
    // Sorted by name so that the same folders give the same order on every file system.
    const QStringList entries
        = QDir(storage.url).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (auto found = workspace(storage.url + QLatin1Char('/') + entry, storage))
            workspaces.append(std::move(*found));
    return workspaces;
}

std::optional<AgentWorkspace> AgentHistoryIndex::workspace(const QString& entry, const EditorStorage& storage)
{
    const auto folder = workspaceFolder(entry);
    if (!folder) return std::nullopt;
    return AgentWorkspace { storage.agent, *folder, lastUsed(QFileInfo(entry)), storage.appName,
        storage.appBundleID };
}

} // namespace vellumtide
