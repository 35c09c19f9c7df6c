/*
 * Finds out what state the repository around a folder is in, from a `git status` run combined with
 * configuration, references and commit dates that are read in process where possible and by
 * further git runs otherwise. details() drives inspect(), which gathers the filter drivers first
 * and passes them to the git runs that follow. The raw output then goes through the parse
 * functions into a summary, from which decideStatus() picks one state. The parsing and deciding
 * functions launch nothing and depend on their arguments alone. Errors the process runner throws
 * inside inspect()'s try block come back as a failed reading.
 */
#include "git/GitStatusReader.h"

#include "base/PathContainment.h"

#include "git/GitRepository.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <cmath>

namespace vellumtide::GitStatusReader {

namespace {

using Reason = GitReading::Failure::Reason;

// Whether a ".git" (folder, file or link) exists in `folder` or any folder above it. When it does, a failing
// status run must not be read as "no repository here".
bool mayLieInRepository(const QString& folder)
{
    // The climb goes by the path as written, links unresolved: for /a/b it tests /a/b, /a and the
    // root, and ends there because the root is its own parent.
    QString path = QFileInfo(folder).absoluteFilePath();
    for (;;) {
        const QFileInfo marker(path + QLatin1String("/.git"));
        // exists() follows links and is false for a dangling one, so the second test is what makes
        // a broken ".git" link count.
        if (marker.exists() || marker.isSymLink()) return true;
        const QString parent = QFileInfo(path).path();
        if (parent == path) return false;
        path = parent;
    }
}

// The text after the n-th space, counting single spaces, so that a path keeps spaces of its own.
std::optional<QString> field(const QString& entry, int n)
{
    // Starting at -1 lets the first search begin at index 0. For "? my file.txt" and n = 1 the
    // space is found at 1, and "my file.txt" comes back with its own space kept.
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = entry.indexOf(QLatin1Char(' '), at + 1);
        if (at < 0) return std::nullopt;
    }
    return entry.mid(at + 1);
}

// "# branch.ab +2 -1" gives 2. Nothing comes back when no piece starts with a plus or its number
// does not parse; beside an upstream, decideStatus() reads that absence as a gone upstream, so it
// must not turn into 0.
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

// The subsection of a configuration key "SECTION.SUBSECTION.NAME" in `section`, which may hold dots itself.
std::optional<QString> subsection(const QString& key, QStringView section)
{
    // Cutting at the last dot keeps dots inside the subsection: "remote.my.host.url" with section
    // "remote." has its last dot at 14 and yields "my.host". A key without a subsection, such as
    // "remote.pushdefault", has its last dot at 6, within the section's 7 characters, and yields
    // nothing.
    const qsizetype lastDot = key.lastIndexOf(QLatin1Char('.'));
    if (!key.startsWith(section) || lastDot <= section.size()) return std::nullopt;
    return key.mid(section.size(), lastDot - section.size());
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

// parseRefs() depends on the number and order of these six fields. A NUL separates them because no
// reference name can contain one, while a newline ends each reference.
const QStringList& refListingArguments()
{
    static const QStringList arguments { "for-each-ref",
        QStringLiteral("--format=%(refname)%00%(refname:short)%00%(upstream)%00%(upstream:track)")
            + QStringLiteral("%00%(objectname)%00%(committerdate:unix)"),
        "refs/heads", "refs/tags" };
    return arguments;
}

GitRefListing parseRefs(const QString& output)
{
    GitRefListing listing;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QChar(u'\0'));
        // The split keeps empty fields, so a branch without an upstream still has six; any other
        // count is not a line in the requested format and is dropped.
        if (fields.size() != 6) continue;
        if (fields[0].startsWith(QLatin1String("refs/tags/"))) {
            listing.tags.append(fields[4]);
            continue;
        }
        const std::optional<QDateTime> date = parseCommitDate(fields[5]);
        // Each branch becomes one record of short name, upstream and tracking text, NUL between
        // them and a newline at the end. The object and date stay out of it and go into the two
        // maps.
        listing.localBranches += fields.mid(1, 3).join(QChar(u'\0')) + QLatin1Char('\n');
        listing.dateByRef.insert(fields[0], date);
        listing.dateByCommit.insert(fields[4], date);
    }
    return listing;
}

// The branches and tags: read in process, or listed by git where they cannot be. Nothing when git fails.
std::optional<GitRefListing> refsOf(const GitRepository* repository, const QString& folder,
    const std::stop_token& stop, double timeout, const QStringList& filters)
{
    if (repository)
        if (std::optional<GitRefListing> listing = repository->branchesAndTags()) return listing;
    const std::optional<ProcessResult> listing
        = GitClient::answer(refListingArguments(), folder, std::nullopt, stop, timeout, filters);
    return listing ? std::optional(parseRefs(listing->outputText())) : std::nullopt;
}

// The date of HEAD's commit: from the listing when a branch names it, else from the commit itself (read in
// process, or by git when the repository cannot be).
std::optional<QDateTime> headDate(const GitRepository* repository, const QString& folder,
    const StatusSummary& summary, const std::optional<GitRefListing>& refs, const std::stop_token& stop,
    double timeout, const QStringList& filters)
{
    if (!summary.headCommit) return std::nullopt;
    if (refs) {
        // With a detached HEAD the branch is absent and the key is just "refs/heads/", which names
        // no branch, so the search moves on to the commit. A date found here is returned even if
        // it is itself absent.
        const auto byRef
            = refs->dateByRef.constFind(QLatin1String("refs/heads/") + summary.branch.value_or(QString()));
        if (byRef != refs->dateByRef.cend()) return *byRef;
        const auto byCommit = refs->dateByCommit.constFind(*summary.headCommit);
        if (byCommit != refs->dateByCommit.cend()) return *byCommit;
    }
    if (repository) return repository->commitDate(*summary.headCommit);
    const std::optional<ProcessResult> log
        = GitClient::answer({ "log", "-1", "--format=%ct" }, folder, std::nullopt, stop, timeout, filters);
    return log ? parseCommitDate(log->outputText()) : std::nullopt;
}

// Only a failed launch is told apart; every other kind is reported as a timeout. details()
// replaces either with a cancellation when a stop was requested.
GitReading::Failure failureOf(const ProcessRunnerError& error)
{
    const Reason reason
        = error.kind() == ProcessRunnerError::Kind::launchFailed ? Reason::launchFailed : Reason::timedOut;
    return { reason, error.message() };
}

// The configuration of the repository `folder` lies in: read in process, or by git when it cannot be read
// here or includes a file under a condition only git evaluates. Nothing when git fails.
std::optional<QList<GitClient::ConfigEntry>> configurationOf(
    const GitRepository* repository, const QString& folder, const std::stop_token& stop, double timeout)
{
    if (repository)
        if (std::optional<QList<GitClient::ConfigEntry>> entries = repository->configuration())
            return entries;
    // Asks only for the three sections used later: filter drivers, remotes and URL rewrites. Exit
    // code 1 is taken as no matching entry and gives an empty list; a higher one is a failure.
    const ProcessResult listing
        = GitClient::run(GitClient::configListingArguments(QStringLiteral("^(filter|remote|url)\\.")), folder,
            std::nullopt, stop, timeout);
    if (listing.exitCode > 1) return std::nullopt;
    return GitClient::configEntries(listing.exitCode == 0 ? listing.standardOutput : QByteArray());
}

// The filter drivers the submodules' own configurations define, at any depth. A status run looks into each
// submodule with a git of its own, which gets this run's options but reads the submodule's configuration.
QStringList submoduleFilterDrivers(
    const GitRepository& repository, const std::stop_token& stop, double timeout, int depth = 0)
{
    // The repository's direct submodules are read at depth 0 and the last level at depth 7. The
    // limit ends the recursion however deeply submodules nest.
    constexpr int deepest = 8;
    if (depth >= deepest) return {};
    QStringList names;
    for (const QString& folder : repository.submoduleFolders()) {
        const std::optional<GitRepository> submodule = GitRepository::open(folder);
        if (!submodule) continue;
        if (const auto own = configurationOf(&*submodule, folder, stop, timeout))
            names += GitClient::filterDrivers(*own);
        // Names can repeat between levels; inspect() removes the duplicates once the whole list is
        // joined.
        names += submoduleFilterDrivers(*submodule, stop, timeout, depth + 1);
    }
    return names;
}

// Git failed in `folder`: no repository there, or one whose state is unknown.
GitReading failedRun(const QString& folder, const QString& what, const ProcessResult& result)
{
    if (!mayLieInRepository(folder)) return { GitReading::Answer { GitDetails::notARepo(), {} } };
    return { GitReading::Failure { Reason::gitFailed,
        QStringLiteral("git %1 exited with %2: %3")
            .arg(what)
            .arg(result.exitCode)
            .arg(result.errorText().trimmed()) } };
}

// Fills the details and the facts from one parsed summary, so both describe the same status run.
// Without a reference listing the branches are absent but the tags merely empty, so only the
// branches show that the listing failed. Git can warn about a folder it could not open and still
// exit with 0, which is why the error text is searched too. The last fact is true without an
// in-process repository, or when the folder lies outside its working tree; the folder is made
// canonical because workTree() is.
GitReading::Answer answerOf(const GitRepository* repository, const QString& folder,
    const QList<GitClient::ConfigEntry>& config, const ProcessResult& status,
    const std::optional<GitRefListing>& refs, const std::stop_token& stop, double timeout,
    const QStringList& filters)
{
    const StatusSummary summary = parseStatus(status.standardOutput);
    const std::optional<QString> remote = preferredRemote(remoteNames(config));
    return { GitDetails { decideStatus(summary, remote.has_value()), summary.branch,
                 remote ? std::optional(remoteURL(config, *remote)) : std::nullopt,
                 headDate(repository, folder, summary, refs, stop, timeout, filters), summary.changes,
                 summary.stashCount },
        GitFacts { summary.stashCount, refs ? std::optional(refs->localBranches) : std::nullopt,
            refs ? refs->tags : QStringList {}, summary.headCommit, filters,
            status.errorText().contains(QLatin1String("could not open directory")), summary.ignored,
            !repository
                || !PathContainment::isOrLiesIn(QDir(folder).canonicalPath(), repository->workTree()) } };
}

// A repository is read in process where it can be. Where it cannot (a format libgit2 refuses), git answers
// alone, and one with submodules stays unknown: their filter drivers could not be switched off.
GitReading inspect(const QString& folder, const std::stop_token& stop, double timeout)
{
    const std::optional<GitRepository> repository = GitRepository::open(folder);
    if (!repository && !mayLieInRepository(folder))
        return { GitReading::Answer { GitDetails::notARepo(), {} } };
    // Points into the local optional above, so it is valid only during this call; null tells the
    // helpers to ask git.
    const GitRepository* inProcess = repository ? &*repository : nullptr;
    try {
        // The configuration comes first: the status run must already switch off its filter drivers.
        const std::optional<QList<GitClient::ConfigEntry>> config
            = configurationOf(inProcess, folder, stop, timeout);
        if (!config || (!repository && QFileInfo::exists(folder + QLatin1String("/.gitmodules"))))
            return { GitReading::Failure { Reason::gitFailed,
                QStringLiteral("the configuration of %1 could not be read").arg(folder) } };
        QStringList filters = GitClient::filterDrivers(*config)
            + (repository ? submoduleFilterDrivers(*repository, stop, timeout) : QStringList {});
        filters.removeDuplicates();

        const ProcessResult status
            = GitClient::run(statusArguments(), folder, std::nullopt, stop, timeout, filters);
        if (status.exitCode != 0) return failedRun(folder, QStringLiteral("status"), status);

        // A missing listing does not fail the reading: headDate() then turns to the commit itself,
        // and the facts leave the branches absent.
        const std::optional<GitRefListing> refs = refsOf(inProcess, folder, stop, timeout, filters);
        return { answerOf(inProcess, folder, *config, status, refs, stop, timeout, filters) };
    } catch (const ProcessRunnerError& error) {
        // Reached from any run in the block, so a timeout while a submodule's configuration is
        // listed fails the whole reading as well.
        return { failureOf(error) };
    }
}

} // namespace

GitReading details(const QString& folder, std::stop_token stop, double timeout)
{
    GitReading inspection = inspect(folder, stop, timeout);
    // Checked after the inspection because a stop can arrive during any of its runs. Whatever came
    // back, even a complete answer, is then replaced by the cancellation.
    if (stop.stop_requested())
        return { GitReading::Failure { Reason::cancelled, QStringLiteral("stopped before git answered") } };
    return inspection;
}

// parseStatus() relies on this format: `-z` ends entries with NUL and leaves paths unquoted, and
// the branch and stash options add the "#" headers it reads. Untracked files and submodules are
// spelled out so that the user's configuration cannot change what is reported.
const QStringList& statusArguments()
{
    static const QStringList arguments { "status", "--porcelain=v2", "--branch", "--show-stash", "-z",
        "--untracked-files=normal", "--ignore-submodules=none", "--ignored=matching" };
    return arguments;
}

StatusSummary parseStatus(const QByteArray& output)
{
    StatusSummary summary;
    bool skipNext = false;
    for (const QString& entry : GitClient::entries(output)) {
        // With `-z` a rename's old path follows as an entry of its own. It has no record prefix
        // and could look like anything, so it is passed over unread; the exchange clears the flag
        // for the entry after it.
        if (std::exchange(skipNext, false)) continue;
        if (entry.startsWith(QLatin1String("# branch.head "))) {
            const QString head = entry.mid(14);
            summary.branch = head == QLatin1String("(detached)") ? std::nullopt : std::optional(head);
        } else if (entry.startsWith(QLatin1String("# branch.upstream "))) {
            // Git prints this header for a configured upstream even when that branch no longer
            // exists, but then leaves out the "branch.ab" line. decideStatus() needs both to
            // notice a gone upstream.
            summary.hasUpstream = true;
        } else if (entry.startsWith(QLatin1String("# branch.ab "))) {
            summary.ahead = aheadCount(entry);
        } else if (entry.startsWith(QLatin1String("# branch.oid "))) {
            const QString commit = entry.mid(13);
            // "(initial)" stands in for the commit before the first one is made; headDate() then
            // has nothing to look up.
            summary.headCommit = commit == QLatin1String("(initial)") ? std::nullopt : std::optional(commit);
        } else if (entry.startsWith(QLatin1String("# stash "))) {
            summary.stashCount = entry.mid(8).toInt();
        } else if (entry.startsWith(QLatin1String("! "))) {
            summary.ignored.append(entry.mid(2));
        } else if (!entry.startsWith(QLatin1Char('#'))) {
            const std::optional<GitChange> change = parseRecord(entry);
            if (!change) continue;
            skipNext = entry.startsWith(QLatin1String("2 "));
            // Records past the limit are still parsed, so that a rename's second entry is skipped
            // correctly, but not kept. The count in a dirty status therefore never exceeds
            // maxChanges.
            if (summary.changes.size() < GitDetails::maxChanges) summary.changes.append(*change);
        }
    }
    return summary;
}

// The path is the last field, and the number passed to `change` is how many spaces precede it: 8
// for an ordinary record, 9 for a rename or copy with its extra score, 10 for a conflict with its
// additional modes and objects, 1 for an untracked path.
std::optional<GitChange> parseRecord(const QString& entry)
{
    using Kind = GitChange::Kind;
    const auto change = [&](int pathField, Kind kind) -> std::optional<GitChange> {
        const std::optional<QString> path = field(entry, pathField);
        return path ? std::optional(GitChange { *path, kind }) : std::nullopt;
    };
    if (entry.startsWith(QLatin1String("1 "))) {
        const QString xy = entry.section(QLatin1Char(' '), 1, 1);
        // The two letters are the index state and the working tree state. Deletion is tested
        // first, so "AD", added and then removed from disk, is deleted; "AM" is added, and ".M" or
        // a type change is modified.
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

// The order of the tests decides: any change outranks unpushed commits, so 3 changes and 2 commits
// ahead give dirty(3). With an upstream, a count of 0 means synced, even if the branch is behind,
// and a missing count means the upstream is gone. Whether a remote exists matters only without an
// upstream.
GitStatus decideStatus(const StatusSummary& summary, bool hasRemote)
{
    if (!summary.changes.isEmpty()) return GitStatus::dirty(int(summary.changes.size()));
    if (summary.ahead && *summary.ahead > 0) return GitStatus::aheadOfRemote(*summary.ahead);
    if (summary.hasUpstream) return summary.ahead ? GitStatus::fullySynced() : GitStatus::upstreamGone();
    if (!hasRemote) return GitStatus::noRemote();
    return GitStatus::noUpstream();
}

std::optional<QString> preferredRemote(const QStringList& names)
{
    QStringList kept;
    for (const QString& name : names)
        if (const QString trimmed = trimmedOfBlanks(name); !trimmed.isEmpty()) kept.append(trimmed);
    // "origin" wins wherever it stands; otherwise the first name left is taken. remoteNames()
    // sorts its list, so that choice does not depend on the order of the configuration.
    if (kept.contains(QLatin1String("origin"))) return QStringLiteral("origin");
    return kept.isEmpty() ? std::nullopt : std::optional(kept.first());
}

QStringList remoteNames(const QList<GitClient::ConfigEntry>& config)
{
    QStringList names;
    // A remote usually has several keys, such as its url and fetch entries, but its name is added
    // once.
    for (const auto& [key, value] : config)
        if (const std::optional<QString> name = subsection(key, u"remote."); name && !names.contains(*name))
            names.append(*name);
    std::sort(names.begin(), names.end());
    return names;
}

QString remoteURL(const QList<GitClient::ConfigEntry>& config, const QString& remote)
{
    const QString urlKey = QLatin1String("remote.") + remote + QLatin1String(".url");
    const auto configured = std::find_if(config.cbegin(), config.cend(),
        [&urlKey](const GitClient::ConfigEntry& entry) { return entry.first == urlKey; });
    // A remote without a URL entry falls back to its own name, which the rewrites below may still
    // change.
    const QString url = configured != config.cend() ? configured->second : remote;

    // Of the rewrites whose prefix the URL starts with, the longest wins; of equal ones, the first.
    qsizetype longest = 0;
    QString rewritten = url;
    for (const auto& [key, prefix] : config) {
        // The prefix is compared with the configured URL, not with an earlier rewrite, so rewrites
        // never chain. An empty prefix is passed over since `longest` starts at 0. If
        // "url.BASE/.insteadof" is "ex:", the URL "ex:team/app" becomes "BASE/team/app".
        if (!key.endsWith(QLatin1String(".insteadof")) || prefix.size() <= longest || !url.startsWith(prefix))
            continue;
        if (const std::optional<QString> base = subsection(key, u"url.")) {
            longest = prefix.size();
            rewritten = *base + url.mid(prefix.size());
        }
    }
    return rewritten;
}

std::optional<QDateTime> parseCommitDate(const QString& output)
{
    bool ok = false;
    const double seconds = output.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds)) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000), Qt::UTC);
}

} // namespace vellumtide::GitStatusReader
