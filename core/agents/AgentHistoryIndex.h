#pragma once

#include "agents/AgentLocations.h"
#include "agents/AgentSession.h"
#include "agents/AgentWorkspace.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vellumtide {

// The coding agents' history below one home folder: every session of Claude Code and Codex and every
// folder an editor opened, as recorded. An immutable value once loaded; share it between threads freely.
//
// Queries compare folders in their canonical form, normalize() taken in Unicode composed form (NFC), so a
// path recorded with decomposed accents matches the same path typed with composed ones. Nothing is cached:
// every query normalises its argument and each stored path it looks at.
struct AgentHistoryIndex {
    QList<AgentSession> sessions; // Claude Code sessions, then Codex sessions, each in its reader's order
    QList<AgentWorkspace> workspaces; // per editor storage, in the order of AgentLocations::editorStorages

    bool operator==(const AgentHistoryIndex&) const = default;

    // The one index with nothing in it, for models that have not loaded yet.
    static const AgentHistoryIndex& empty();

    // The agents' path form: normalizedPath() (base/NormalizedPath.h).
    static QString normalize(const QString& path);

    // The sessions that worked in `folder` or any folder inside it, newest first; undated ones last, and
    // sessions of equal date keep their index order.
    QList<AgentSession> sessionsUnder(const QString& folder) const;
    // The sessions that worked in `folder` itself, in the same order.
    QList<AgentSession> sessionsAt(const QString& folder) const;
    // The workspaces of `folder` itself, in index order.
    QList<AgentWorkspace> workspacesAt(const QString& folder) const;
    // The canonical folder of every session and workspace, once each.
    QSet<QString> normalizedPaths() const;

    // Reads every agent's records below the locations afresh: synchronous, never fails, shares nothing with
    // a concurrent call. A missing or unreadable source adds nothing; a damaged record is skipped alone.
    // Reads files and a database, so call it off the main thread.
    static AgentHistoryIndex load(const AgentLocations& locations);

    // Claude Code ------------------------------------------------------------------------------------

    // One Claude desktop application record of a session.
    struct DesktopEntry {
        QString desktopID;
        std::optional<QString> title; // never empty
        std::optional<QString> cwd; // never empty or relative
        std::optional<QDateTime> lastActivity;
        bool isArchived = false;

        bool operator==(const DesktopEntry&) const = default;
    };

    // The Claude Code sessions of every project folder, in listing order, with the folder each worked in
    // taken from the first of: its desktop record, its session file while that still names the history
    // folder, the folder ledger, the session file. Archived sessions and sessions with no folder are left out.
    static QList<AgentSession> claudeSessions(const AgentLocations& locations);
    // The desktop record files at any depth below `folder`: "local_*.json", the name matched exactly; sorted
    // by path.
    static QStringList desktopRecordFiles(const QString& folder);
    // The desktop records at any depth below `folder`, by the Claude Code session id they belong to; of
    // several records of one session, the most recently active, among equals the last by path.
    static QHash<QString, DesktopEntry> desktopEntries(const QString& folder);
    // The folder recorded in the head of a session file: at most 512 KiB are read, in 64 KiB chunks,
    // stopping at the first chunk that completes a qualifying line.
    static std::optional<QString> readCwdFromFile(const QString& path);
    // The "cwd" of the first line of `head` that is a JSON object with a non-empty absolute "cwd" string.
    // Lines of 256 KiB or more are never parsed, nor lines without the bytes "cwd" in quotes.
    static std::optional<QString> readCwd(const QByteArray& head);

    // Codex ------------------------------------------------------------------------------------------

    // The state database with the largest number N among the files "state_N.sqlite" of `codexHome`.
    static std::optional<QString> codexDatabase(const QString& codexHome);
    // The live threads started from the command line or the editor, in the database's order.
    static QList<AgentSession> codexSessions(const QString& codexHome);
    // A thread's title: its trimmed name, else the first line of its opening text after "## My request:"
    // that is not a heading, trimmed and shortened to 90 characters with "…".
    static std::optional<QString> codexTitle(const std::optional<QString>& name, const std::optional<QString>& title);

    // Editors ----------------------------------------------------------------------------------------

    // The workspaces recorded in one editor's storage folder, in listing order.
    static QList<AgentWorkspace> workspacesIn(const EditorStorage& storage);
    // The workspace recorded in one subfolder of a storage folder: its "workspace.json" names a "file:"
    // URL of an absolute folder.
    static std::optional<AgentWorkspace> workspace(const QString& entry, const EditorStorage& storage);
};

} // namespace vellumtide
