#pragma once

#include "git/GitChange.h"
#include "git/GitClient.h"
#include "git/GitReading.h"
#include "git/GitStatus.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

namespace vellumtide::GitStatusReader {

// What one `git status --porcelain=v2 --branch -z` output says.
struct StatusSummary {
    // In git's order, at most GitDetails::maxChanges of them.
    QList<GitChange> changes;
    // Absent for a detached head.
    std::optional<QString> branch;
    // Git names an upstream for the branch (whether or not it still exists).
    bool hasUpstream = false;
    // Commits the branch has that its upstream lacks; absent when git gave no ahead/behind line.
    std::optional<int> ahead;

    bool operator==(const StatusSummary&) const = default;
};

// Reads the state of the repository that `folder` lies in: at most four git runs, one after the other
// (status, remote list, the chosen remote's URL, the last commit's date), each limited to `timeout`.
//
// Never throws. When the status run cannot give an answer (git missing, timed out, stopped, or failing in a
// folder that lies in a repository) the result is a Failure, which callers must treat as "state unknown",
// never as safe. GitDetails::notARepo() comes back only when git failed in a folder with no ".git" in it or
// above it. Failures of the later runs only leave their own field absent. A stop on `stop` at any point
// gives a `cancelled` failure.
GitReading details(
    const QString& folder, std::stop_token stop = {}, double timeout = GitClient::defaultTimeout);

// Parses status output (NUL-separated entries) into changes, branch, upstream flag and ahead count.
// The entry after a rename record is the file's earlier path and is never taken as a change of its own.
StatusSummary parseStatus(const QByteArray& output);

// One change record ("1 ", "2 ", "u ", "? ") to a change; any other entry, or a record missing its path,
// gives nothing.
std::optional<GitChange> parseRecord(const QString& entry);

// The status that a parsed summary and the presence of a remote amount to. The behind count never counts:
// a branch that is only behind its upstream is fully synced.
GitStatus decideStatus(const StatusSummary& summary, bool hasRemote);

// The remote to show, from `git remote` output: "origin" when listed, else the first, else nothing.
std::optional<QString> preferredRemote(const QString& remoteListing);
// Runs `git remote` in `folder` and picks from it; nothing when git fails.
std::optional<QString> preferredRemote(const QString& folder, std::stop_token stop, double timeout);

// The configured URL of `remote`, trimmed (kept even when that leaves it empty); nothing when git fails.
std::optional<QString> remoteURL(
    const QString& folder, const QString& remote, std::stop_token stop, double timeout);

// The instant that `git log -1 --format=%ct` output names (seconds since 1970, fractions allowed), in UTC.
std::optional<QDateTime> parseCommitDate(const QString& output);
// The date of the last commit in `folder`; nothing without commits or when git fails.
std::optional<QDateTime> lastCommitDate(const QString& folder, std::stop_token stop, double timeout);

} // namespace vellumtide::GitStatusReader
