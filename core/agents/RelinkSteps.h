#pragma once

#include "agents/AgentLocations.h"
#include "agents/AgentRelinker.h"
#include "agents/RelinkReport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The relinker's steps split into what they would change and the change itself, so that a relink can
// take its locks and its backup between the two. Only the relinker's own sources and tests include this.
namespace vellumtide::relink {

// One outside file to replace: the bytes it held when the edit began and the bytes it gets.
struct FileEdit {
    QString path;
    QString source; // the start of its warnings: "Claude desktop session local_1.json", "Codex project trust"
    QByteArray before;
    QByteArray after;
    qint64 RelinkReport::*field = nullptr; // the count this edit adds to
    qint64 count = 0;
};

struct PlannedEdits {
    QList<FileEdit> edits;
    RelinkReport report; // counts as if every edit were made, and the warnings met while planning
};

// A report that holds one warning and nothing else: what a relink returns when it changed nothing.
RelinkReport warningReport(const QString& warning);

// Replaces the file at `path` by `after` through the stored-file write path (one atomic step, with the
// mode and owner it had), provided it still holds exactly `before`; otherwise it stays as it was and the
// reason comes back in words. A write that fails (a full disk) throws StoredFile::WriteError, the file
// unchanged: the relink must stop there.
std::optional<QString> replaceFile(const QString& path, const QByteArray& before, const QByteArray& after);

struct AppliedEdits {
    RelinkReport report;
    std::optional<QString> writeFailure; // the write that failed and stopped the edits, in words
};

// Makes the edits in order, unless previewing. One whose file changed meanwhile takes its count back and
// adds "<source>: <reason>". A write that fails stops the edits: neither it nor those after it count,
// its warning is added, and the edits made before it stay for the caller to take back.
AppliedEdits applyEdits(const PlannedEdits& planned, bool previewOnly = false);

// "Claude desktop session <file name>", the start of a desktop record's warnings.
QString desktopSource(const QString& path);

// The whole text of a file when it can be read and is valid UTF-8.
std::optional<QByteArray> readUtf8File(const QString& path);

PlannedEdits desktopSessionEdits(const AgentLocations& locations, const QString& from, const QString& to);
PlannedEdits projectSettingsEdits(const AgentLocations& locations, const QString& from, const QString& to);
PlannedEdits codexTrustEdits(const AgentLocations& locations, const QString& from, const QString& to);

// Steps 3 and 5 taken back: the edit that takes out of the file the entries that a relink from `from` to
// `to` added for the new path, every other byte as it is. Those are the entries that relink added to
// `before` (the file as it found it) when that is known, else each entry of the new path that still
// equals the one of the old path it was copied from. Counts the entries taken out.
PlannedEdits projectSettingsRemovals(const AgentLocations& locations, const QString& from, const QString& to,
    const std::optional<QByteArray>& before);
PlannedEdits codexTrustRemovals(const AgentLocations& locations, const QString& from, const QString& to,
    const std::optional<QByteArray>& before);

// The previews of many changes, step by step, each source read once: the counts of every change's preview
// added up and the warnings in change order (said again where changes share them). Refused paths and
// agents at work are the caller's.
RelinkReport historyPreview(const AgentLocations& locations, const QList<AgentRelinker::PathChange>& changes);
RelinkReport desktopSessionsPreview(
    const AgentLocations& locations, const QList<AgentRelinker::PathChange>& changes);
RelinkReport projectSettingsPreview(
    const AgentLocations& locations, const QList<AgentRelinker::PathChange>& changes);
RelinkReport codexTrustPreview(
    const AgentLocations& locations, const QList<AgentRelinker::PathChange>& changes);

// One history folder to move or merge.
struct HistoryMove {
    QString name;
    QString newName;
    QString fromPath;
    QString toPath;
    // Set when the folder also holds sessions of another path with the same name ("my_app" and
    // "my-app"): only these entries, the sessions of `fromPath` with their companion folders, move.
    std::optional<QStringList> onlyEntries;
};

struct HistoryPlan {
    QList<HistoryMove> moves; // in the order they must be made
    RelinkReport report; // the count of moves and the warnings about names too long
};

HistoryPlan historyPlan(const AgentLocations& locations, const QString& from, const QString& to);
// The same, given the names in the Claude Code projects folder.
HistoryPlan historyPlan(
    const AgentLocations& locations, const QString& from, const QString& to, const QStringList& names);
// Makes the moves, records them and enters them in the folder ledger. When the ledger can't be written,
// the moves are taken back and StoredFile::WriteError is passed on.
RelinkReport moveHistoryFolders(const AgentLocations& locations, const HistoryPlan& plan);
// Takes recorded moves back, last first, and reverts their ledger entries; counts those taken back.
RelinkReport moveHistoryBack(const AgentLocations& locations, const QList<ClaudeFolderMove>& moves);

} // namespace vellumtide::relink
