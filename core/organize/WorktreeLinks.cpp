/*
 * Reads which linked worktrees belong to a repository before a folder is moved, and has git mend
 * the links afterwards. A Group is taken while everything still lies at its old place, so it
 * carries old paths; repair turns them into new ones by text, runs git from the repository and
 * reads the links back. The reading has to come before the move, since the links it follows are
 * cut by it. Folders are compared by their resolved paths, so one reached through a symbolic link
 * still matches.
 */
#include "organize/WorktreeLinks.h"

#include "base/PathContainment.h"
#include "base/ProcessRunnerError.h"
#include "git/GitClient.h"
#include "git/GitRepository.h"
#include "scan/NestedRepositories.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace vellumtide::WorktreeLinks {

namespace {

// canonicalPath is empty for a path that does not exist; the cleaned text then stands in, so a
// missing folder still yields a path to compare.
QString resolvedFolder(const QString& path)
{
    const QString canonical = QDir(path).canonicalPath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// `path` once the folder `from` lies at `to`.
QString movedPlace(const QString& path, const QString& from, const QString& to)
{
    if (path == from) return to;
    // The rest keeps its leading slash: "/p/app/wt" moved from "/p/app" to "/q/new" gives "/q/new"
    // + "/wt". A path outside `from` did not move and comes back unchanged.
    if (PathContainment::liesIn(path, from)) return to + path.mid(from.size());
    return path;
}

// Where git repairs from: the main working tree, which holds ".git", or the bare repository itself.
QString repositoryOf(const GitRepository& repository)
{
    const QString common = repository.commonFolder();
    // The five characters are "/.git": "/p/app/.git" gives "/p/app", while a bare "/p/app.git"
    // does not end that way and is kept whole.
    return common.endsWith(QLatin1String("/.git")) ? common.chopped(5) : common;
}

// Whether git finds the worktree and the repository finds it back, each where it lies now.
bool linksHold(const QString& repository, const QStringList& worktrees)
{
    const std::optional<GitRepository> main = GitRepository::open(repository);
    if (!main) return false;
    const QString common = main->commonFolder();
    const auto listed = main->otherWorktrees();
    if (!listed) return false;
    QStringList listedPaths;
    for (const GitRepository::Worktree& worktree : *listed)
        listedPaths.append(worktree.path);
    for (const QString& worktree : worktrees) {
        const QString place = resolvedFolder(worktree);
        const std::optional<GitRepository> linked = GitRepository::open(place);
        // Both directions are tested: the worktree opens as itself with the same common folder,
        // and the repository's own list names it. One worktree that fails makes the whole check
        // fail.
        if (!linked || linked->workTree() != place || linked->commonFolder() != common
            || !listedPaths.contains(place))
            return false;
    }
    return true;
}

// git's own words of a failed repair: its error lines, else its exit status.
QString failureWords(const ProcessResult& result)
{
    QStringList errors;
    for (const QString& line : result.errorText().split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("error:")) || line.startsWith(QLatin1String("fatal:")))
            errors.append(line.trimmed());
    if (!errors.isEmpty()) return errors.join(QStringLiteral("; "));
    return QStringLiteral("git worktree repair exited with %1").arg(result.exitCode);
}

} // namespace

QStringList Group::others() const
{
    QStringList found;
    if (repository != folder && !PathContainment::liesIn(repository, folder)) found.append(repository);
    for (const QString& worktree : worktrees)
        if (worktree != folder) found.append(worktree);
    return found;
}

std::optional<Group> of(const QString& folder)
{
    // A cheap look before the repository is opened; ".git" may be a file (linked worktree) or a
    // folder.
    if (!QFileInfo::exists(folder + QStringLiteral("/.git"))) return std::nullopt;
    const std::optional<GitRepository> repository = GitRepository::open(folder);
    const QString place = resolvedFolder(folder);
    if (!repository) return std::nullopt;
    // A folder whose ".git" names a bare repository inside it ("gitdir: ./.bare"), its worktrees beside
    // it, moves as one: every link between them is cut.
    const bool holdsBareRepository
        = repository->workTree().isEmpty() && PathContainment::liesIn(repository->commonFolder(), place);
    if (repository->workTree() != place && !holdsBareRepository) return std::nullopt;
    const auto others = repository->otherWorktrees();
    if (!others || others->isEmpty()) return std::nullopt;
    Group group { place, repositoryOf(*repository), {} };
    // A folder that is itself a linked worktree is added by hand, because the list read from it
    // holds the others.
    if (group.repository != place && !holdsBareRepository) group.worktrees.append(place);
    // The main working tree can be among the others but is no linked worktree, and one whose
    // folder is gone has nothing to repair.
    for (const GitRepository::Worktree& worktree : *others)
        if (worktree.path != group.repository && QFileInfo(worktree.path).isDir())
            group.worktrees.append(worktree.path);
    if (group.worktrees.isEmpty()) return std::nullopt;
    return group;
}

QList<Group> within(const QString& folder)
{
    const QString top = QDir::cleanPath(folder);
    QStringList folders { top };
    if (std::optional<QStringList> nested
        = NestedRepositories::find(top, {}, NestedRepositories::Wanted::all)) {
        std::sort(nested->begin(), nested->end());
        for (const QString& inside : std::as_const(*nested))
            if (inside != top) folders.append(inside);
    }
    QList<Group> groups;
    QSet<QString> repositories;
    for (const QString& each : std::as_const(folders)) {
        std::optional<Group> group = of(each);
        if (!group || repositories.contains(group->repository)) continue;
        repositories.insert(group->repository);
        // Skips `top` and the slash after it: "/p/app/lib/x" under "/p/app" gives "lib/x".
        group->inside = each == top ? QString() : each.mid(top.size() + 1);
        groups.append(*group);
    }
    return groups;
}

std::optional<QString> repairWithin(const Group& group, const QString& to)
{
    return repair(group, group.inside.isEmpty() ? to : to + QLatin1Char('/') + group.inside);
}

std::optional<QString> repair(const Group& group, const QString& to)
{
    // git is started in this folder, so it must be the new place if the repository moved; when a
    // linked worktree moved instead, the path stays as it was.
    const QString repository = movedPlace(group.repository, group.folder, to);
    QStringList worktrees;
    for (const QString& worktree : group.worktrees)
        worktrees.append(movedPlace(worktree, group.folder, to));
    // Absolute paths after "--", so that no folder's name reads as an option.
    QStringList arguments { QStringLiteral("worktree"), QStringLiteral("repair"), QStringLiteral("--") };
    arguments += worktrees;
    std::optional<QString> problem;
    try {
        const ProcessResult result = GitClient::run(arguments, repository);
        if (result.exitCode != 0) problem = failureWords(result);
    } catch (const ProcessRunnerError& error) {
        problem = error.message();
    }
    // An exit status of 0 is not taken as proof; the links are read back before success is
    // reported.
    if (!problem && !linksHold(repository, worktrees))
        problem = QStringLiteral("git's links between them still do not hold");
    return problem;
}

} // namespace vellumtide::WorktreeLinks
