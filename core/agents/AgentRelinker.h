#pragma once

#include "agents/AgentLocations.h"
#include "agents/CodexTransaction.h"
#include "agents/RelinkReport.h"
#include "agents/RunningAgents.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

class QJsonObject;

namespace vellumtide {

// Rewrites the coding agents' records of a project folder when that folder moves: the Claude Code history
// folders (step 1), the Claude desktop session records (2), the Claude project settings (3), the Codex
// database (4) and the Codex trust entries (5), for the old path and every path inside it.
//
// Synchronous, on the caller's thread; never throws. Every problem is a warning in the returned report.
// A real relink or undo asks `runningAgent` whether an agent works in either folder and, when it has Codex
// rows to change, takes Codex's write lock first; when Codex stays busy or an agent is running, it returns
// one warning and changes nothing.
// Before its first write it keeps the bytes of every file it will rewrite and the Codex values it will
// change in a private backup beside the folder ledger, which the undo of that report finds again. The
// Codex change is committed last; when that fails, what the other steps did is taken back.
struct AgentRelinker {
    explicit AgentRelinker(AgentLocations locations, RunningAgentProbe runningAgent = RunningAgents::probe());

    AgentLocations locations;
    RunningAgentProbe runningAgent;
    // How long a relink or an undo waits for Codex's lock before it gives up with the busy warning.
    int codexBusyTimeoutMs = CodexTransaction::defaultBusyTimeoutMs;

    // Why a relink, or the undo of one, has to be made again: a peer at work, or a write that failed.
    struct HeldBack {
        QString reason; // "Claude Code is running", "Codex is busy with its database", or the failure
        bool peerAtWork = false; // it passes once that peer has finished
        bool changedNothing = true; // false when part of it was made before it stopped
        bool operator==(const HeldBack&) const = default;
    };

    // What a relink or an undo did, and why it must be made again when it could not be made in full.
    struct Attempt {
        RelinkReport report;
        std::optional<HeldBack> heldBack;
    };

    // Driver -------------------------------------------------------------------------------------------

    // Does nothing (the empty report) when the trimmed paths are equal or empty or either is "/".
    RelinkReport relink(const QString& from, const QString& to, bool previewOnly) const;
    RelinkReport relink(const QString& from, const QString& to) const;
    // A relink (not a preview), held back when an agent works in either folder, Codex keeps its database
    // busy, its backup can't be kept or a write fails (everything it made is then taken back).
    Attempt attemptRelink(const QString& from, const QString& to) const;
    // Reads only, with read-only opens, and reports the counts and warnings the relink would.
    RelinkReport previewRelink(const QString& from, const QString& to) const;

    // One folder's move, for the preview of many.
    struct PathChange {
        QString from;
        QString to;
    };
    // The previews of every change added up, each warning said once, in one pass over the agents' records:
    // the agents at work are looked for once while none works in any of the folders, each file and Codex's
    // database are read once, and the check that a rewritten file reads back as it should is made once for
    // all the changes (and for each alone only when that fails).
    RelinkReport previewRelinks(const QList<PathChange>& changes) const;
    // Takes back the relink that returned `report`, given the paths exactly as that relink was given them:
    // the folder moves last first; then the desktop records and Codex values it changed, restored from its
    // backup (a record edited since is rewritten back instead). Without a backup, and only when the report
    // counts desktop records or Codex rows, every desktop record and Codex row of the new path is rewritten
    // back. The project entries and trust tables that steps 3 and 5 added for the new path go: a file that
    // still holds what the relink wrote gets its earlier bytes back, one written since loses only those
    // entries, so that no trust outlives the project at a path it left.
    // An undo with nothing to take back finishes at once. Held back, with nothing changed, when an agent
    // works in either folder, or when it has Codex rows to restore and Codex keeps its database busy (an
    // undo without Codex rows never waits for Codex); held back with the rest taken back when Codex's part
    // or a settings file could not be saved.
    Attempt attemptUndoRelink(const RelinkReport& report, const QString& from, const QString& to) const;
    // The undo of a relink whose report does not say what it changed (cut short, or its undo cut short):
    // every record of `to` relinked back to `from`, and the entries of `to` that still equal the ones of
    // `from` they were copied from taken out. Held back as a relink is.
    Attempt attemptRelinkBack(const QString& from, const QString& to) const;
    // Removes the backup of the relink that returned `report` (and those of the same paths cut short)
    // once it can no longer be undone.
    void forgetBackup(const RelinkReport& report, const QString& from, const QString& to) const;
    // Removes the backups older than 30 days (they hold copies of the agents' sign-in tokens); for the
    // start of the application, off the main thread.
    void pruneExpiredBackups() const;

    static QString trimmedPath(const QString& path);

    // The name under which Claude Code keeps the history of `path` in its projects folder: every
    // user-perceived character that is an ASCII letter or digit is kept, every other one (a '/', a space,
    // "\r\n", an accented letter however it is composed) becomes one '-'. The one rule shared by the
    // Claude Code reader, the folder ledger and the move of history folders. No length limit.
    static QString claudeProjectKey(const QString& path);

    // Whether `path` is `root` or lies inside it, compared in Unicode composed form.
    static bool isAffected(const QString& path, const QString& root);
    // What an affected path becomes: `to` followed by what followed `from` in `path`, in the Unicode form
    // `path` has it, so that a record keeps its own form below the moved folder.
    static QString movedPath(const QString& path, const QString& from, const QString& to);

    // Step 1: Claude Code history folders ---------------------------------------------------------------

    RelinkReport relinkClaudeHistoryFolders(const QString& from, const QString& to, bool previewOnly) const;
    // Candidate folder name → suffix ("/web") for the real subfolders of `folder`, named from `from`.
    static QHash<QString, QString> subfolderSuffixes(
        const QString& folder, const QString& from, const QSet<QString>& candidates);
    // The folder recorded by the newest session file of a history folder that records one.
    static std::optional<QString> newestSessionCwd(const QString& folder);

    struct MergeOutcome {
        QStringList clashes; // relative paths left in both places
        std::optional<QString> error; // the first failure; the merge stopped there
    };
    // Moves the entries of `source` into `target`, folder into folder, never replacing anything and never
    // following a symbolic link; appends each item moved to `movedItems` (prefixed by `prefix`), also
    // those moved before a failure. `source` goes once empty.
    static MergeOutcome mergeFolder(
        const QString& source, const QString& target, const QString& prefix, QStringList& movedItems);

    // Steps 2 and 3: Claude desktop sessions and project settings ----------------------------------------

    // Either the edited text, a failure with its reason, or nothing to change.
    struct EditFailure {
        QString reason;
        bool operator==(const EditFailure&) const = default;
    };
    struct NothingToChange {
        bool operator==(const NothingToChange&) const = default;
    };
    using EditOutcome = std::variant<QString, EditFailure, NothingToChange>;

    RelinkReport relinkClaudeDesktopSessions(const QString& from, const QString& to, bool previewOnly) const;
    static EditOutcome rewriteDesktopSession(const QString& text, const QString& from, const QString& to);
    static bool rewritePathFields(QJsonObject& object, const QString& from, const QString& to);
    RelinkReport relinkClaudeProjectSettings(const QString& from, const QString& to, bool previewOnly) const;
    static EditOutcome rewriteClaudeConfigProjects(
        const QString& text, const QString& from, const QString& to);
    // Step 3 taken back: `text` without the members of its "projects" named `keys`, every other byte as it
    // was, proved by parsing; nothing to change when none of them is there.
    static EditOutcome withoutClaudeConfigProjects(const QString& text, const QStringList& keys);
    static std::optional<QJsonObject> parseJSONObject(const QString& text);
    // The text between the quotation marks of the string written as JSON, slashes unescaped.
    static std::optional<QString> jsonStringBody(const QString& text);

    // Steps 4 and 5: Codex threads and trust entries ----------------------------------------------------

    RelinkReport relinkCodexThreads(const QString& from, const QString& to, bool previewOnly) const;
    RelinkReport relinkCodexTrust(const QString& from, const QString& to, bool previewOnly) const;

    struct TomlRewrite {
        QString text;
        qint64 appended = 0;
        QList<std::pair<QString, QString>> copies; // (path copied, its new path), in the order appended
        bool operator==(const TomlRewrite&) const = default;
    };
    static TomlRewrite rewriteCodexConfigTOML(const QString& text, const QString& from, const QString& to);
    // Step 5 taken back: `text` without the project tables of `paths`, each with the blank line that leads
    // up to it and the lines the relink put below its header: those `added` gives for its path, where
    // they still follow the header as they were put, so that a comment the user wrote below them stays;
    // else its settings and the comments directly below the last of them. Nothing when the result would
    // not read as the same settings without them. A comment directly above another table's header, and
    // the blank lines before that comment, belong to that table and stay.
    static std::optional<QString> withoutCodexProjects(
        const QString& text, const QStringList& paths, const QHash<QString, QStringList>& added = {});
};

} // namespace vellumtide
