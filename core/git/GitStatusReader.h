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

// What one `git status --porcelain=v2 --branch --show-stash -z` output says.
struct StatusSummary {
    // In git's order, at most GitDetails::maxChanges of them.
    QList<GitChange> changes;
    // Absent for a detached head.
    std::optional<QString> branch;
    // Git names an upstream for the branch (whether or not it still exists).
    bool hasUpstream = false;
    // Commits the branch has that its upstream lacks; absent when git gave no ahead/behind line.
    std::optional<int> ahead;
    // Entries in the stash; git prints the count only when there are some.
    int stashCount = 0;
    // HEAD's commit; absent before the first commit.
    std::optional<QString> headCommit;
    // The ignored entries ("! " records), in git's order.
    QStringList ignored = {};

    bool operator==(const StatusSummary&) const = default;
};

// The status run's arguments. Untracked files and submodules are asked for whatever the configuration says,
// so that no setting of the repository or the user hides work from the scan. Ignored entries are listed as
// git matches them: a folder an ignore rule names is one entry, and git never walks into it.
const QStringList& statusArguments();

// Reads the state of the repository that `folder` lies in with one git run, limited to `timeout`: its
// status. Its configuration (filter drivers, remotes and URL rewrites, its submodules' filter drivers too),
// its branches and tags with their upstreams, and the date of a detached head that no branch names are read
// in process (GitRepository); a configuration that includes a file under a condition only git evaluates
// costs one more run, and so does a listing of branches that cannot be read in process.
//
// Never throws. When the status run cannot give an answer (git missing, timed out, stopped, or failing in a
// folder that lies in a repository) or the repository cannot be read in process, the result is a Failure,
// which callers must treat as "state unknown", never as safe. GitDetails::notARepo() comes back only for a
// folder with no ".git" in it or above it. A failed listing only leaves its facts absent. A stop on `stop`
// at any point gives a `cancelled` failure.
GitReading details(
    const QString& folder, std::stop_token stop = {}, double timeout = GitClient::defaultTimeout);

// Parses status output (NUL-separated entries) into changes, branch, upstream flag, ahead count, stash count,
// HEAD's commit and ignored entries. The entry after a rename record is the file's earlier path and is never
// taken as a change of its own.
StatusSummary parseStatus(const QByteArray& output);

// One change record ("1 ", "2 ", "u ", "? ") to a change; any other entry, or a record missing its path,
// gives nothing.
std::optional<GitChange> parseRecord(const QString& entry);

// The status that a parsed summary and the presence of a remote amount to. The behind count never counts:
// a branch that is only behind its upstream is fully synced.
GitStatus decideStatus(const StatusSummary& summary, bool hasRemote);

// The remote to show of `names` (trimmed of spaces and tabs, blank ones dropped): "origin" when listed,
// else the first, else nothing.
std::optional<QString> preferredRemote(const QStringList& names);

// The remotes the configuration entries define, sorted as `git remote` lists them.
QStringList remoteNames(const QList<GitClient::ConfigEntry>& config);

// The URL git fetches `remote` from: its first configured URL (its name when it has none), rewritten by the
// longest matching url.BASE.insteadOf prefix.
QString remoteURL(const QList<GitClient::ConfigEntry>& config, const QString& remote);

// The instant that seconds since 1970 written as text name (fractions allowed), in UTC.
std::optional<QDateTime> parseCommitDate(const QString& output);

} // namespace vellumtide::GitStatusReader
