// The whole-project test of ProjectExaminer: whether a project folder holds anything that exists only on
// this disk. Everything here errs on the side of keeping the project: a git run that fails, or a folder
// that cannot be read, withholds the offer.

#include "scan/ProjectExaminer.h"

#include "git/GitIgnoreEvaluator.h"
#include "git/GitStatusReader.h"
#include "scan/DirectoryReader.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vellumtide::ProjectExaminer {

namespace {

using Blocker = std::optional<QString>;

// The git runs of one repository: its folder, the filter drivers to switch off, the scan's limits.
struct Repository {
    QString folder;
    QStringList filterDrivers;
    const ScanContext& context;

    std::optional<ProcessResult> answer(
        const QStringList& arguments, const std::optional<QByteArray>& input = std::nullopt) const
    {
        return GitClient::answer(arguments, folder, input, context.stop, context.gitTimeout, filterDrivers);
    }
};

bool allBranchesPushed(const QString& listing, bool needsOne)
{
    const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return (!needsOne || !lines.isEmpty())
        && std::all_of(
            lines.cbegin(), lines.cend(), [](const QString& line) { return isBranchPushed(line); });
}

bool nestedRootsAreSynced(const Project& project, const QList<ProjectFindings>& among)
{
    const QString inside = project.url + QLatin1Char('/');
    return std::all_of(among.cbegin(), among.cend(), [&inside](const ProjectFindings& other) {
        return !other.project.url.startsWith(inside) || !other.project.isRepositoryRoot()
            || other.details.status.is<GitStatus::FullySynced>();
    });
}

// Whether some remote-tracking branch contains every one of `commits` (any object git can peel to one).
bool areOnRemotes(const Repository& repository, const QStringList& commits)
{
    if (commits.isEmpty()) return true;
    const std::optional<ProcessResult> missing = repository.answer(
        QStringList { "rev-list", "--max-count=1" } + commits + QStringList { "--not", "--remotes" });
    return missing && missing->standardOutput.trimmed().isEmpty();
}

// One linked worktree of `git worktree list --porcelain -z`.
struct Worktree {
    QString path;
    std::optional<QString> head;
    bool isBare = false;
};

QList<Worktree> worktrees(const QByteArray& listing)
{
    QList<Worktree> found;
    for (const QString& entry : GitClient::entries(listing)) {
        if (entry.startsWith(QLatin1String("worktree ")))
            found.append({ entry.mid(9), std::nullopt, false });
        else if (!found.isEmpty() && entry.startsWith(QLatin1String("HEAD ")))
            found.last().head = entry.mid(5);
        else if (!found.isEmpty() && entry == QLatin1String("bare"))
            found.last().isBare = true;
    }
    return found;
}

// Only a repository that has linked worktrees keeps a "worktrees" folder, so the listing is skipped for
// the others.
bool mayHaveWorktrees(const QString& folder)
{
    const QFileInfo gitDir(folder + QLatin1String("/.git"));
    return !gitDir.isDir() || QFileInfo::exists(gitDir.filePath() + QLatin1String("/worktrees"));
}

Blocker otherWorktreesBlocker(const Repository& repository, QStringList& commits)
{
    if (!mayHaveWorktrees(repository.folder)) return std::nullopt;
    const std::optional<ProcessResult> listing
        = repository.answer({ "worktree", "list", "--porcelain", "-z" });
    if (!listing) return QStringLiteral("git could not list its worktrees");
    const QString own = QDir(repository.folder).canonicalPath();
    for (const Worktree& worktree : worktrees(listing->standardOutput)) {
        if (worktree.isBare || QDir(worktree.path).canonicalPath() == own) continue;
        if (worktree.head) commits.append(*worktree.head);
        if (!QFileInfo::exists(worktree.path)) continue; // pruned: nothing of it is left on the disk
        const Repository other { worktree.path, repository.filterDrivers, repository.context };
        const std::optional<ProcessResult> status = other.answer(GitStatusReader::statusArguments());
        if (!status || !GitStatusReader::parseStatus(status->standardOutput).changes.isEmpty())
            return QStringLiteral("another worktree of it, %1, has changes").arg(worktree.path);
    }
    return std::nullopt;
}

// One index entry of `git ls-files -v -s -z` that git was told to overlook.
struct OverlookedFile {
    QString mode;
    QString object;
    QString path;
    bool assumedUnchanged = false;
};

QList<OverlookedFile> overlookedFiles(const QByteArray& listing)
{
    QList<OverlookedFile> found;
    for (const QString& entry : GitClient::entries(listing)) {
        const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
        const QStringList fields = entry.left(tab).split(QLatin1Char(' '));
        if (tab < 0 || fields.size() != 4 || fields[0].size() != 1) continue;
        const QChar tag = fields[0][0];
        // "S" marks skip-worktree; a lower-case tag, assume-unchanged.
        if (tag != QLatin1Char('S') && !tag.isLower()) continue;
        found.append({ fields[1], fields[2], entry.mid(tab + 1), tag.isLower() });
    }
    return found;
}

// Whether a file git was told to overlook differs from what the index holds. A skip-worktree file that is
// absent is a sparse checkout, not an edit; a link is never compared and counts as changed.
Blocker overlookedFilesBlocker(const Repository& repository)
{
    const std::optional<ProcessResult> listing = repository.answer({ "ls-files", "-v", "-s", "-z" });
    if (!listing) return QStringLiteral("git could not list its files");
    QList<OverlookedFile> present;
    for (const OverlookedFile& file : overlookedFiles(listing->standardOutput)) {
        if (file.mode == QLatin1String("160000")) continue; // a submodule, tested as a nested repository
        const QFileInfo onDisk(repository.folder + QLatin1Char('/') + file.path);
        if (!onDisk.exists() && !onDisk.isSymLink()) {
            if (file.assumedUnchanged) return QStringLiteral("a file git was told to overlook was deleted");
            continue;
        }
        if (file.mode == QLatin1String("120000") || file.path.contains(QLatin1Char('\n')))
            return QStringLiteral("a file git was told to overlook may have changed");
        present.append(file);
    }
    if (present.isEmpty()) return std::nullopt;
    QByteArray paths;
    for (const OverlookedFile& file : present)
        paths += file.path.toUtf8() + '\n';
    const std::optional<ProcessResult> hashes
        = repository.answer({ "hash-object", "--no-filters", "--stdin-paths" }, paths);
    const QStringList objects
        = hashes ? hashes->outputText().split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList {};
    for (qsizetype i = 0; i < present.size(); ++i)
        if (i >= objects.size() || objects[i] != present[i].object)
            return QStringLiteral("a file git was told to overlook has changes");
    return std::nullopt;
}

// The working trees of every repository below `folder` (a ".git" folder, or a ".git" file as submodules and
// linked worktrees have), at any depth, inside ignored and catalog folders too; links are not followed.
// Nothing when a folder could not be read, since it may hold one.
std::optional<QStringList> nestedRepositories(const QString& folder, const DirectoryOpener& opener)
{
    QStringList found;
    QStringList pending { folder };
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        DirectoryReader reader = DirectoryReader::open(current, opener);
        if (!reader.isOpen()) return std::nullopt;
        for (const DirectoryEntry& entry : reader.entries()) {
            const std::optional<QString> name = entry.name();
            if (!name) return std::nullopt;
            if (*name == QLatin1String(".git")) {
                if (current != folder) found.append(current);
            } else if (entry.type == DirectoryEntry::Type::directory) {
                pending.append(current + QLatin1Char('/') + *name);
            }
        }
    }
    return found;
}

// Whether a repository inside the project holds work of its own: changes, stashes, an unreadable folder,
// a branch with nothing or something unpushed upstream, or a commit (HEAD, a tag) that no remote-tracking
// branch contains. A submodule, usually on a detached HEAD, passes when its commit is on its remote.
Blocker nestedRepositoryBlocker(const QString& folder, const ScanContext& context)
{
    const QString why = QStringLiteral("the repository inside it at %1 ").arg(folder);
    const GitReading reading = GitStatusReader::details(folder, context.stop, context.gitTimeout);
    const GitDetails* details = reading.details();
    const GitFacts* facts = reading.facts();
    if (!details || !facts || details->status.is<GitStatus::NotARepo>() || facts->hasUnreadableFolder)
        return why + QStringLiteral("could not be read");
    if (!details->changes.isEmpty()) return why + QStringLiteral("has uncommitted changes");
    if (facts->stashCount > 0) return why + QStringLiteral("has stashed changes");
    if (!facts->localBranches || !allBranchesPushed(*facts->localBranches, false))
        return why + QStringLiteral("has a branch that is not pushed");
    QStringList commits = facts->tagObjects;
    if (facts->headCommit) commits.append(*facts->headCommit);
    if (!areOnRemotes({ folder, facts->filterDrivers, context }, commits))
        return why + QStringLiteral("has commits that are not pushed");
    return std::nullopt;
}

Blocker nestedRepositoriesBlocker(const Project& project, const ScanContext& context)
{
    const std::optional<QStringList> nested = nestedRepositories(project.url, context.opener);
    if (!nested) return QStringLiteral("a folder inside it could not be read");
    for (const QString& folder : *nested)
        if (Blocker blocker = nestedRepositoryBlocker(folder, context)) return blocker;
    return std::nullopt;
}

// The tests that need nothing but the inspection, in the order the decision makes them.
Blocker findingsBlocker(const ProjectFindings& inspection, const QList<ProjectFindings>& among)
{
    const GitStatus& status = inspection.details.status;
    if (status.isUnknown()) return QStringLiteral("its git state is unknown");
    if (status.isDirty()) return QStringLiteral("it has uncommitted changes");
    if (status.is<GitStatus::AheadOfRemote>()) return QStringLiteral("it has commits that are not pushed");
    if (status.is<GitStatus::NotARepo>()) return QStringLiteral("it is not a git repository");
    if (!status.is<GitStatus::FullySynced>())
        return QStringLiteral("its branch is not in step with a remote branch");
    if (!inspection.project.isRepositoryRoot()) return QStringLiteral("it is not the root of its repository");
    const std::optional<GitFacts>& facts = inspection.facts;
    if (!facts) return QStringLiteral("its git state is unknown");
    if (facts->stashCount > 0) return QStringLiteral("it has stashed changes");
    if (facts->hasUnreadableFolder) return QStringLiteral("git could not read a folder inside it");
    if (!facts->localBranches) return QStringLiteral("git could not list its branches");
    if (!nestedRootsAreSynced(inspection.project, among))
        return QStringLiteral("a repository inside it is not fully synced");
    if (!allBranchesPushed(*facts->localBranches, true))
        return QStringLiteral("a branch of it is not pushed to a remote branch");
    return std::nullopt;
}

Blocker repositoryBlocker(const ProjectFindings& inspection, const ScanContext& context)
{
    const Repository repository { inspection.project.url, inspection.facts->filterDrivers, context };
    const std::optional<QStringList> ignored = GitIgnoreEvaluator::ignoredFolders(
        repository.folder, context.stop, context.gitTimeout, repository.filterDrivers);
    if (!ignored) return QStringLiteral("git could not list what it ignores");
    if (!ignored->isEmpty()) return QStringLiteral("git ignores files in it that are not build output");
    QStringList commits = inspection.facts->tagObjects;
    if (Blocker blocker = otherWorktreesBlocker(repository, commits)) return blocker;
    if (!areOnRemotes(repository, commits))
        return QStringLiteral("a tag or worktree of it has commits that are not pushed");
    if (Blocker blocker = overlookedFilesBlocker(repository)) return blocker;
    return nestedRepositoriesBlocker(inspection.project, context);
}

} // namespace

bool mayOfferWholeProject(
    const ProjectFindings& inspection, const QList<ProjectFindings>& among, const ScanContext& context)
{
    return !wholeProjectBlocker(inspection, among, context);
}

std::optional<QString> wholeProjectBlocker(
    const ProjectFindings& inspection, const QList<ProjectFindings>& among, const ScanContext& context)
{
    if (Blocker blocker = findingsBlocker(inspection, among)) return blocker;
    if (Blocker blocker = repositoryBlocker(inspection, context)) return blocker;
    if (context.stop.stop_requested()) return QStringLiteral("the test was stopped");
    return std::nullopt;
}

std::optional<QString> recheckWholeProject(
    const QString& projectURL, std::stop_token stop, double gitTimeout, const DirectoryOpener& opener)
{
    const ScanContext context { {}, std::move(stop), gitTimeout, opener, {} };
    const QFileInfo marker(projectURL + QLatin1String("/.git"));
    const std::optional<QString> repository
        = marker.exists() || marker.isSymLink() ? std::optional(projectURL) : std::nullopt;
    const Project project { QUuid::createUuid(), QFileInfo(projectURL).fileName(), projectURL, { ".git" },
        repository, std::nullopt };
    const GitReading reading = repository ? GitStatusReader::details(projectURL, context.stop, gitTimeout)
                                          : GitReading { GitReading::Answer { GitDetails::notARepo(), {} } };
    const ProjectFindings findings { project, reading.details() ? *reading.details() : unreadableDetails(),
        {}, repository && reading.facts() ? std::optional(*reading.facts()) : std::nullopt };
    const std::optional<QString> blocker = wholeProjectBlocker(findings, {}, context);
    if (!blocker) return std::nullopt;
    return QStringLiteral("No longer re-clonable: ") + *blocker;
}

} // namespace vellumtide::ProjectExaminer
