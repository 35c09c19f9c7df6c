#include "git/GitStatusReader.h"

#include <QFileInfo>

#include <cmath>

namespace vellumtide::GitStatusReader {

namespace {

using Reason = GitReading::Failure::Reason;

// Whether a ".git" (folder, file or link) exists in `folder` or any folder above it. When it does, a failing
// status run must not be read as "no repository here".
bool mayLieInRepository(const QString& folder)
{
    QString path = QFileInfo(folder).absoluteFilePath();
    for (;;) {
        const QFileInfo marker(path + QLatin1String("/.git"));
        if (marker.exists() || marker.isSymLink()) return true;
        const QString parent = QFileInfo(path).path();
        if (parent == path) return false;
        path = parent;
    }
}

// The text after the n-th space, counting single spaces, so that a path keeps spaces of its own.
std::optional<QString> field(const QString& entry, int n)
{
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = entry.indexOf(QLatin1Char(' '), at + 1);
        if (at < 0) return std::nullopt;
    }
    return entry.mid(at + 1);
}

std::optional<int> aheadCount(const QString& entry)
{
    for (const QString& piece : entry.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!piece.startsWith(QLatin1Char('+'))) continue;
        bool ok = false;
        const int count = piece.mid(1).toInt(&ok);
        return ok ? std::optional(count) : std::nullopt;
    }
    return std::nullopt;
}

QString trimmedOfBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

GitReading inspect(const QString& folder, std::stop_token stop, double timeout)
{
    ProcessResult status;
    try {
        status = GitClient::run(
            { "status", "--porcelain=v2", "--branch", "-z" }, folder, std::nullopt, stop, timeout);
    } catch (const ProcessRunnerError& error) {
        const Reason reason = error.kind() == ProcessRunnerError::Kind::launchFailed ? Reason::launchFailed
                                                                                     : Reason::timedOut;
        return { GitReading::Failure { reason, error.message() } };
    }
    if (status.exitCode != 0) {
        if (!mayLieInRepository(folder)) return { GitDetails::notARepo() };
        return { GitReading::Failure { Reason::gitFailed,
            QStringLiteral("git status exited with %1: %2")
                .arg(status.exitCode)
                .arg(status.errorText().trimmed()) } };
    }

    const StatusSummary summary = parseStatus(status.standardOutput);
    const std::optional<QString> remote = preferredRemote(folder, stop, timeout);
    return { GitDetails {
        decideStatus(summary, remote.has_value()),
        summary.branch,
        remote ? remoteURL(folder, *remote, stop, timeout) : std::nullopt,
        lastCommitDate(folder, stop, timeout),
        summary.changes,
    } };
}

} // namespace

GitReading details(const QString& folder, std::stop_token stop, double timeout)
{
    GitReading inspection = inspect(folder, stop, timeout);
    if (stop.stop_requested())
        return { GitReading::Failure { Reason::cancelled, QStringLiteral("stopped before git answered") } };
    return inspection;
}

StatusSummary parseStatus(const QByteArray& output)
{
    StatusSummary summary;
    bool skipNext = false;
    for (const QString& entry : GitClient::entries(output)) {
        if (std::exchange(skipNext, false)) continue;
        if (entry.startsWith(QLatin1String("# branch.head "))) {
            const QString head = entry.mid(14);
            summary.branch = head == QLatin1String("(detached)") ? std::nullopt : std::optional(head);
        } else if (entry.startsWith(QLatin1String("# branch.upstream "))) {
            summary.hasUpstream = true;
        } else if (entry.startsWith(QLatin1String("# branch.ab "))) {
            summary.ahead = aheadCount(entry);
        } else if (!entry.startsWith(QLatin1Char('#'))) {
            const std::optional<GitChange> change = parseRecord(entry);
            if (!change) continue;
            skipNext = entry.startsWith(QLatin1String("2 "));
            if (summary.changes.size() < GitDetails::maxChanges) summary.changes.append(*change);
        }
    }
    return summary;
}

std::optional<GitChange> parseRecord(const QString& entry)
{
    using Kind = GitChange::Kind;
    const auto change = [&](int pathField, Kind kind) -> std::optional<GitChange> {
        const std::optional<QString> path = field(entry, pathField);
        return path ? std::optional(GitChange { *path, kind }) : std::nullopt;
    };
    if (entry.startsWith(QLatin1String("1 "))) {
        const QString xy = entry.section(QLatin1Char(' '), 1, 1);
        const Kind kind = xy.contains(QLatin1Char('D')) ? Kind::deleted
            : xy.contains(QLatin1Char('A'))             ? Kind::added
                                                        : Kind::modified;
        return change(8, kind);
    }
    if (entry.startsWith(QLatin1String("2 "))) return change(9, Kind::renamed);
    if (entry.startsWith(QLatin1String("u "))) return change(10, Kind::conflicted);
    if (entry.startsWith(QLatin1String("? "))) return change(1, Kind::untracked);
    return std::nullopt;
}

GitStatus decideStatus(const StatusSummary& summary, bool hasRemote)
{
    if (!summary.changes.isEmpty()) return GitStatus::dirty(int(summary.changes.size()));
    if (summary.ahead && *summary.ahead > 0) return GitStatus::aheadOfRemote(*summary.ahead);
    if (summary.hasUpstream) return summary.ahead ? GitStatus::fullySynced() : GitStatus::upstreamGone();
    if (!hasRemote) return GitStatus::noRemote();
    return GitStatus::noUpstream();
}

std::optional<QString> preferredRemote(const QString& remoteListing)
{
    QStringList names;
    for (const QString& line : remoteListing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (const QString name = trimmedOfBlanks(line); !name.isEmpty()) names.append(name);
    if (names.contains(QLatin1String("origin"))) return QStringLiteral("origin");
    return names.isEmpty() ? std::nullopt : std::optional(names.first());
}

std::optional<QString> preferredRemote(const QString& folder, std::stop_token stop, double timeout)
{
    const std::optional<ProcessResult> listing
        = GitClient::answer({ "remote" }, folder, std::nullopt, std::move(stop), timeout);
    return listing ? preferredRemote(listing->outputText()) : std::nullopt;
}

std::optional<QString> remoteURL(
    const QString& folder, const QString& remote, std::stop_token stop, double timeout)
{
    const std::optional<ProcessResult> url
        = GitClient::answer({ "remote", "get-url", remote }, folder, std::nullopt, std::move(stop), timeout);
    return url ? std::optional(url->outputText().trimmed()) : std::nullopt;
}

std::optional<QDateTime> parseCommitDate(const QString& output)
{
    bool ok = false;
    const double seconds = output.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds)) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), Qt::UTC);
}

std::optional<QDateTime> lastCommitDate(const QString& folder, std::stop_token stop, double timeout)
{
    const std::optional<ProcessResult> log
        = GitClient::answer({ "log", "-1", "--format=%ct" }, folder, std::nullopt, std::move(stop), timeout);
    return log ? parseCommitDate(log->outputText()) : std::nullopt;
}

} // namespace vellumtide::GitStatusReader
