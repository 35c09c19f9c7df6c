#include "agents/AgentRelinker.h"

#include "agents/AgentKind.h"
#include "agents/CodexTransaction.h"
#include "agents/RelinkBackup.h"
#include "agents/RelinkSteps.h"
#include "base/StoredFile.h"

#include <QFile>
#include <QTextBoundaryFinder>

namespace vellumtide {

using relink::FileEdit;
using relink::PlannedEdits;

namespace {

bool isAsciiLetterOrDigit(QStringView character)
{
    if (character.size() != 1) return false;
    const char16_t c = character.front().unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// A root path would make every record on the disk "inside" it.
bool isRefused(const QString& from, const QString& to)
{
    const QLatin1String root("/");
    return from == to || from.isEmpty() || to.isEmpty() || from == root || to == root;
}

QString runningWarning(const QString& agent)
{
    if (agent == RunningAgents::unchecked())
        return QStringLiteral(
            "Agent history: whether a coding agent is working in this project could not be checked (the "
            "running processes could not be read), so its history was not relinked; try again.");
    return QStringLiteral("Agent history: ") + agent
        + QStringLiteral(
            " is working in this project, so its history was not relinked; quit it and try again.");
}

// The probe names agents by their commands.
QString agentName(const QString& command)
{
    if (command == QLatin1String("claude")) return displayName(AgentKind::claudeCode);
    if (command == QLatin1String("codex")) return displayName(AgentKind::codex);
    return command;
}

AgentRelinker::Attempt heldBack(const QString& warning, const AgentRelinker::HeldBack& why)
{
    return { relink::warningReport(warning), why };
}

AgentRelinker::Attempt codexBusy()
{
    return heldBack(
        CodexTransaction::busyWarning, { QStringLiteral("Codex is busy with its database"), true });
}

// The agent at work in each change's folders, for `count` changes from `first`: one question for them
// all, and while an agent is found, one for each half, so that the usual case asks once.
void findAgentsAtWork(const RunningAgentProbe& probe, const QList<AgentRelinker::PathChange>& changes,
    qsizetype first, qsizetype count, QList<std::optional<QString>>& agents)
{
    if (!probe || count == 0) return;
    QStringList folders;
    for (qsizetype i = first; i < first + count; ++i)
        folders << changes[i].from << changes[i].to;
    const auto agent = probe(folders);
    if (!agent) return;
    // Asking again about halves would only wait for the same check again: none of them can be told.
    if (count == 1 || *agent == RunningAgents::unchecked()) {
        for (qsizetype i = first; i < first + count; ++i)
            agents[i] = agent;
        return;
    }
    findAgentsAtWork(probe, changes, first, count / 2, agents);
    findAgentsAtWork(probe, changes, first + count / 2, count - count / 2, agents);
}

// Refused paths (nothing to do) and an agent at work (held back), before anything is read.
std::optional<AgentRelinker::Attempt> turnedAway(
    const RunningAgentProbe& probe, const QString& from, const QString& to)
{
    if (isRefused(from, to)) return AgentRelinker::Attempt {};
    if (const auto agent = probe ? probe({ from, to }) : std::nullopt)
        return heldBack(runningWarning(*agent),
            { *agent == RunningAgents::unchecked()
                    ? QStringLiteral("Whether a coding agent is running could not be checked")
                    : agentName(*agent) + QStringLiteral(" is running"),
                true });
    return std::nullopt;
}

// Commits what the undo changed in Codex's database into `result`; false when the commit failed.
bool commitInto(CodexTransaction& codex, const RelinkReport& changes, RelinkReport& result)
{
    const RelinkReport kept = codex.committed(changes);
    result.merge(kept);
    return kept == changes; // a failed commit drops the counts and adds its warning
}

// Puts `restored` in place of `current`; the reason in words when it could not.
std::optional<QString> putBack(const QString& path, const QByteArray& current, const QByteArray& restored)
{
    try {
        return relink::replaceFile(path, current, restored);
    } catch (const StoredFile::WriteError& error) {
        return error.message();
    }
}

// Puts back the files a relink wrote while they still hold what it wrote.
RelinkReport restoreFiles(const QList<FileEdit>& edits)
{
    RelinkReport report;
    for (const FileEdit& edit : edits) {
        if (StoredFile::contents(edit.path) != edit.after) continue;
        if (const auto error = putBack(edit.path, edit.after, edit.before))
            report.warnings.append(edit.source + QStringLiteral(" could not be put back: ") + *error);
    }
    return report;
}

// The desktop records a relink rewrote: the kept bytes while a record still holds what the relink wrote,
// otherwise (Claude has written it since) its paths rewritten back in place.
RelinkReport restoreDesktopSessions(const RelinkBackup& backup, const QString& from, const QString& to)
{
    RelinkReport report;
    for (const RelinkBackup::File& file : backup.files()) {
        if (!file.isDesktopSession) continue;
        const auto current = StoredFile::contents(file.path);
        if (!current) continue; // Claude removed the record since; there is nothing to take back
        QByteArray restored = file.before;
        if (RelinkBackup::hash(*current) != file.afterHash) {
            const auto outcome = AgentRelinker::rewriteDesktopSession(QString::fromUtf8(*current), from, to);
            if (const auto* failure = std::get_if<AgentRelinker::EditFailure>(&outcome)) {
                report.warnings.append(
                    relink::desktopSource(file.path) + QStringLiteral(": ") + failure->reason);
                continue;
            }
            const auto* edited = std::get_if<QString>(&outcome);
            if (!edited) continue;
            restored = edited->toUtf8();
        }
        if (const auto error = putBack(file.path, *current, restored))
            report.warnings.append(relink::desktopSource(file.path) + QStringLiteral(": ") + *error);
        else
            report.claudeDesktopSessions += 1;
    }
    return report;
}

// Everything a relink will change, known before it changes anything.
struct RelinkPlan {
    relink::HistoryPlan history;
    PlannedEdits desktop;
    PlannedEdits settings;
    QList<CodexRow> rows;
    PlannedEdits trust;

    QList<FileEdit> edits() const { return desktop.edits + settings.edits + trust.edits; }
    bool isEmpty() const { return history.moves.isEmpty() && edits().isEmpty() && rows.isEmpty(); }
};

RelinkPlan planRelink(
    const AgentLocations& locations, CodexTransaction& codex, const QString& from, const QString& to)
{
    return { relink::historyPlan(locations, from, to), relink::desktopSessionEdits(locations, from, to),
        relink::projectSettingsEdits(locations, from, to), codex.rowsToChange(from, to),
        relink::codexTrustEdits(locations, from, to) };
}

// The five steps' writes, in step order, all but the commit of Codex's transaction, into `report` as they
// are made. A write that fails stops them; its reason comes back, and what was made stays for the caller
// to take back.
std::optional<QString> makeChanges(const AgentLocations& locations, CodexTransaction& codex,
    const RelinkPlan& plan, const QString& from, const QString& to, RelinkReport& report)
{
    try {
        report = relink::moveHistoryFolders(locations, plan.history);
    } catch (const StoredFile::WriteError& error) {
        return error.message(); // the moves were taken back when their ledger could not be written
    }
    const auto apply = [&report](const PlannedEdits& planned) {
        relink::AppliedEdits applied = relink::applyEdits(planned);
        report.merge(applied.report);
        return applied.writeFailure;
    };
    if (auto failure = apply(plan.desktop)) return failure;
    if (auto failure = apply(plan.settings)) return failure;
    report.merge(codex.update(from, to));
    return apply(plan.trust);
}

// After a write or the commit failed: the folders go back and the files get their bytes back; the report
// counts nothing and says why, and what could not be taken back.
AgentRelinker::Attempt rolledBack(const AgentLocations& locations, const RelinkReport& made,
    const RelinkPlan& plan, std::optional<RelinkBackup>& backup, const QString& warning,
    const QString& reason)
{
    const QStringList leftOver = relink::moveHistoryBack(locations, made.claudeFolderMoves).warnings
        + restoreFiles(plan.edits()).warnings;
    if (backup && leftOver.isEmpty()) backup->remove();
    RelinkReport report;
    report.warnings = made.warnings + QStringList { warning } + leftOver;
    return { report, AgentRelinker::HeldBack { reason, false, leftOver.isEmpty() } };
}

const QString kCodexNotSaved = QStringLiteral("Codex's database could not be saved");

// Codex's write lock, taken only when the relink or undo has Codex rows to change: one of a folder Codex
// never worked in never waits for Codex.
CodexTransaction codexTransactionIf(bool hasRows, const AgentLocations& locations, int busyTimeoutMs)
{
    return hasRows ? CodexTransaction(locations.codexHome, busyTimeoutMs) : CodexTransaction();
}

// Which of the entries that steps 3 and 5 add an undo takes out again.
struct AddedEntries {
    const RelinkBackup* backup = nullptr; // the files as the relink found them, when it kept them
    bool settingsCounted = false; // without a backup: whether to look for the entries at all
    bool trustCounted = false;
};

// Steps 3 and 5 taken back. A file that still holds what the relink wrote gets the bytes it had before
// back; one written since loses only the entries the relink added.
relink::AppliedEdits takeOutAdded(
    const AgentLocations& locations, const AddedEntries& added, const QString& from, const QString& to)
{
    using Removals = PlannedEdits (*)(
        const AgentLocations&, const QString&, const QString&, const std::optional<QByteArray>&);
    const struct {
        QString path;
        bool counted;
        Removals removals;
    } steps[] = { { locations.claudeConfig, added.settingsCounted, &relink::projectSettingsRemovals },
        { locations.codexConfig, added.trustCounted, &relink::codexTrustRemovals } };
    PlannedEdits planned;
    for (const auto& step : steps) {
        const RelinkBackup::File* kept = added.backup ? added.backup->file(step.path) : nullptr;
        if (added.backup ? !kept : !step.counted) continue;
        PlannedEdits removal = step.removals(
            locations, from, to, kept ? std::optional(kept->before) : std::optional<QByteArray>());
        for (FileEdit& edit : removal.edits)
            if (kept && RelinkBackup::hash(edit.before) == kept->afterHash) edit.after = kept->before;
        planned.edits += removal.edits;
        planned.report.merge(removal.report);
    }
    return relink::applyEdits(planned);
}

AgentRelinker::HeldBack notSaved(const QString& failure)
{
    return { failure, false, false };
}

} // namespace

AgentRelinker::AgentRelinker(AgentLocations locations, RunningAgentProbe runningAgent)
    : locations(std::move(locations))
    , runningAgent(std::move(runningAgent))
{
}

QString AgentRelinker::claudeProjectKey(const QString& path)
{
    QString key;
    key.reserve(path.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, path);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1;
         start = end, end = graphemes.toNextBoundary()) {
        const QStringView character = QStringView(path).mid(start, end - start);
        key += isAsciiLetterOrDigit(character) ? character.front() : QLatin1Char('-');
    }
    return key;
}

bool AgentRelinker::isAffected(const QString& path, const QString& root)
{
    const QString p = path.normalized(QString::NormalizationForm_C);
    const QString r = root.normalized(QString::NormalizationForm_C);
    return p == r || (p.startsWith(r) && p.size() > r.size() && p.at(r.size()) == QLatin1Char('/'));
}

QString AgentRelinker::movedPath(const QString& path, const QString& from, const QString& to)
{
    const QString root = from.normalized(QString::NormalizationForm_C);
    for (qsizetype end = 0; end <= path.size(); ++end) {
        if (end < path.size() && path.at(end) != QLatin1Char('/')) continue;
        if (path.first(end).normalized(QString::NormalizationForm_C) == root) return to + path.sliced(end);
    }
    // Not inside `from`: nothing of it is kept.
    return to;
}

QString AgentRelinker::trimmedPath(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() >= 2 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed;
}

RelinkReport AgentRelinker::relink(const QString& from, const QString& to) const
{
    return relink(from, to, false);
}

RelinkReport AgentRelinker::previewRelink(const QString& from, const QString& to) const
{
    return previewRelinks({ { from, to } });
}

RelinkReport AgentRelinker::relink(const QString& fromPath, const QString& toPath, bool previewOnly) const
{
    if (previewOnly) return previewRelink(fromPath, toPath);
    return attemptRelink(fromPath, toPath).report;
}

RelinkReport AgentRelinker::previewRelinks(const QList<PathChange>& changes) const
{
    QList<PathChange> trimmed;
    for (const PathChange& change : changes)
        if (PathChange paths { trimmedPath(change.from), trimmedPath(change.to) };
            !isRefused(paths.from, paths.to))
            trimmed.append(std::move(paths));
    QList<std::optional<QString>> agents(trimmed.size());
    findAgentsAtWork(runningAgent, trimmed, 0, trimmed.size(), agents);
    RelinkReport report;
    QStringList atWork;
    QList<PathChange> counted;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (agents[i])
            atWork.append(runningWarning(*agents[i]));
        else
            counted.append(trimmed[i]);
    }
    if (!counted.isEmpty()) {
        report.merge(relink::historyPreview(locations, counted));
        report.merge(relink::desktopSessionsPreview(locations, counted));
        report.merge(relink::projectSettingsPreview(locations, counted));
        QStringList froms;
        for (const PathChange& change : std::as_const(counted))
            froms.append(change.from);
        report.merge(CodexTransaction::preview(locations.codexHome, froms));
        report.merge(relink::codexTrustPreview(locations, counted));
    }
    report.warnings += atWork;
    report.warnings.removeDuplicates();
    return report;
}

AgentRelinker::Attempt AgentRelinker::attemptRelink(const QString& fromPath, const QString& toPath) const
{
    const QString from = trimmedPath(fromPath);
    const QString to = trimmedPath(toPath);
    if (auto early = turnedAway(runningAgent, from, to)) return *early;
    // Codex's lock first: when Codex is busy, nothing else may have changed yet.
    CodexTransaction codex
        = codexTransactionIf(CodexTransaction::mayHoldRowsOf(locations.codexHome, from, codexBusyTimeoutMs),
            locations, codexBusyTimeoutMs);
    if (codex.state() == CodexTransaction::State::busy) return codexBusy();
    const RelinkPlan plan = planRelink(locations, codex, from, to);
    std::optional<RelinkBackup> backup;
    if (!plan.isEmpty()) {
        auto made = RelinkBackup::create(locations, from, to, plan.edits(), plan.rows);
        if (const auto* error = std::get_if<QString>(&made))
            return heldBack(QStringLiteral("Agent history: could not keep a backup before relinking (")
                    + *error + QStringLiteral("), so nothing was changed."),
                { QStringLiteral("Could not keep a backup of its records (") + *error + u')' });
        backup = std::get<RelinkBackup>(std::move(made));
    }
    RelinkReport report;
    if (const auto failure = makeChanges(locations, codex, plan, from, to, report))
        return rolledBack(locations, report, plan, backup,
            QStringLiteral("Agent history was not relinked: ") + *failure, *failure);
    // Committed last, so that a commit that fails can still take every other change back.
    if (!codex.commit())
        return rolledBack(locations, report, plan, backup, CodexTransaction::saveWarning, kCodexNotSaved);
    if (backup && !backup->seal(report))
        report.warnings.append(
            QStringLiteral("Agent history: could not record the backup of this relink; undoing "
                           "it will rewrite every record of the new path."));
    return { report, std::nullopt };
}

void AgentRelinker::forgetBackup(const RelinkReport& report, const QString& from, const QString& to) const
{
    RelinkBackup::forget(locations, report, trimmedPath(from), trimmedPath(to));
}

void AgentRelinker::pruneExpiredBackups() const
{
    RelinkBackup::pruneExpired(locations);
}

AgentRelinker::Attempt AgentRelinker::attemptUndoRelink(
    const RelinkReport& report, const QString& fromPath, const QString& toPath) const
{
    const QString from = trimmedPath(fromPath);
    const QString to = trimmedPath(toPath);
    if (isRefused(from, to)) return {};
    std::optional<RelinkBackup> backup = RelinkBackup::find(locations, report, from, to);
    const bool codexRows
        = backup ? !backup->rows().isEmpty() : report.codexThreads + report.codexProjectRoots > 0;
    const bool records = backup
        || report.claudeDesktopSessions + report.claudeProjectSettings + report.codexTrustEntries
                + report.codexThreads + report.codexProjectRoots
            > 0;
    // Nothing of it to take back: no agent and no lock has a say.
    if (report.claudeFolderMoves.isEmpty() && !records) return {};
    if (auto early = turnedAway(runningAgent, from, to)) return *early;
    CodexTransaction codex = codexTransactionIf(codexRows, locations, codexBusyTimeoutMs);
    if (codex.state() == CodexTransaction::State::busy) return codexBusy();

    Attempt attempt { relink::moveHistoryBack(locations, report.claudeFolderMoves), std::nullopt };
    RelinkReport& result = attempt.report;
    AddedEntries added { backup ? &*backup : nullptr, report.claudeProjectSettings > 0,
        report.codexTrustEntries > 0 };
    if (backup) {
        result.merge(restoreDesktopSessions(*backup, to, from));
    } else if (report.claudeDesktopSessions + report.codexThreads + report.codexProjectRoots > 0) {
        // A relink whose backup is gone: every record of the new path goes back, as the only way left.
        result.merge(relinkClaudeDesktopSessions(to, from, false));
    }
    const relink::AppliedEdits removed = takeOutAdded(locations, added, from, to);
    result.merge(removed.report);
    if (removed.writeFailure) {
        attempt.heldBack = notSaved(*removed.writeFailure);
        return attempt; // Codex's part rolls back with its transaction; the next undo does it all again
    }
    const bool saved
        = commitInto(codex, backup ? codex.restore(backup->rows()) : codex.update(to, from), result);
    if (!saved)
        attempt.heldBack = notSaved(kCodexNotSaved);
    else if (backup && result.warnings.isEmpty())
        backup->remove();
    return attempt;
}

AgentRelinker::Attempt AgentRelinker::attemptRelinkBack(const QString& fromPath, const QString& toPath) const
{
    const QString from = trimmedPath(fromPath);
    const QString to = trimmedPath(toPath);
    Attempt attempt = attemptRelink(to, from);
    if (attempt.heldBack || isRefused(from, to)) return attempt;
    const relink::AppliedEdits removed = takeOutAdded(locations, { nullptr, true, true }, from, to);
    attempt.report.merge(removed.report);
    if (removed.writeFailure) attempt.heldBack = notSaved(*removed.writeFailure);
    return attempt;
}

} // namespace vellumtide
