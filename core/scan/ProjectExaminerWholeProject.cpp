// The whole-project test of ProjectExaminer: whether a project folder holds anything that exists only on
// this disk. Everything here errs on the side of keeping the project: a git run that fails, or a folder
// that cannot be read, withholds the offer.

#include "scan/ProjectExaminer.h"

#include "git/GitIgnoreEvaluator.h"
#include "git/GitRepository.h"
#include "git/GitStatusReader.h"
#include "scan/ArtifactCatalog.h"
#include "scan/NestedRepositories.h"
#include "scan/look/ItemLook.h"
#include "scan/look/RecordFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace vellumtide::ProjectExaminer {

namespace {

using Blocker = std::optional<QString>;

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

// Another worktree of the repository whose files differ from its commit: they stay on the disk, but the
// history they belong to would be gone. Each one's HEAD joins `commits`, which a remote must hold.
Blocker otherWorktreesBlocker(const GitRepository& repository, const QStringList& filterDrivers,
    const ScanContext& context, QStringList& commits)
{
    const std::optional<QList<GitRepository::Worktree>> worktrees = repository.otherWorktrees();
    if (!worktrees) return QStringLiteral("git could not list its worktrees");
    for (const GitRepository::Worktree& worktree : *worktrees) {
        if (worktree.head) commits.append(*worktree.head);
        if (!QFileInfo::exists(worktree.path)) continue; // pruned: nothing of it is left on the disk
        const std::optional<ProcessResult> status = GitClient::answer(GitStatusReader::statusArguments(),
            worktree.path, std::nullopt, context.stop, context.gitTimeout, filterDrivers);
        if (!status || !GitStatusReader::parseStatus(status->standardOutput).changes.isEmpty())
            return QStringLiteral("another worktree of it, %1, has changes").arg(worktree.path);
    }
    return std::nullopt;
}

// The object id git gives the file at `path` as it is on the disk, unfiltered (hash-object --no-filters);
// empty when it cannot be read whole as the regular file git keeps (a pipe or a link put in its place has
// changed, and is never waited on or read through).
QString blobObject(const QString& path)
{
    const std::optional<RecordFile::Opened> file
        = RecordFile::open(AT_FDCWD, QFile::encodeName(path).constData());
    if (!file) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("blob " + QByteArray::number(file->size) + '\0');
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    qint64 read = 0;
    for (ssize_t got; (got = ::read(file->fd.get(), chunk.data(), size_t(chunk.size()))) != 0;) {
        // A file that grew since it was opened is not the one measured.
        if (got < 0 || (read += got) > file->size) return {};
        hash.addData(QByteArrayView(chunk).first(got));
    }
    return read == file->size ? QString::fromLatin1(hash.result().toHex()) : QString();
}

// Whether a file git was told to overlook differs from what the index holds. A skip-worktree file that is
// absent is a sparse checkout, not an edit; a link is never compared and counts as changed.
Blocker overlookedFilesBlocker(const GitRepository& repository, const QString& folder)
{
    constexpr quint32 submoduleMode = 0160000;
    constexpr quint32 linkMode = 0120000;
    const std::optional<QList<GitRepository::OverlookedFile>> files = repository.overlookedFiles();
    if (!files) return QStringLiteral("git could not list its files");
    for (const GitRepository::OverlookedFile& file : *files) {
        if (file.mode == submoduleMode) continue; // tested as a nested repository
        const QFileInfo onDisk(folder + QLatin1Char('/') + file.path);
        if (!onDisk.exists() && !onDisk.isSymLink()) {
            if (file.assumedUnchanged) return QStringLiteral("a file git was told to overlook was deleted");
            continue;
        }
        if (file.mode == linkMode) return QStringLiteral("a file git was told to overlook may have changed");
        if (blobObject(onDisk.filePath()) != file.object)
            return QStringLiteral("a file git was told to overlook has changes");
    }
    return std::nullopt;
}

// Work a clone would not bring back, said of the repository ("has …"): hooks someone wrote, and
// references beside its branches, tags and remote-tracking branches (notes, say) that no remote holds.
Blocker ownWorkBlocker(const GitRepository& repository)
{
    if (!repository.handWrittenHooks().isEmpty()) return QStringLiteral("has git hooks of its own");
    const std::optional<QStringList> others = repository.otherReferenceTargets();
    if (!others || !repository.remotesHold(*others))
        return QStringLiteral("has git notes or other references that are not pushed");
    return std::nullopt;
}

Blocker nestedRepositoriesBlocker(const ProjectFindings& inspection, const ScanContext& context)
{
    const Project& project = inspection.project;
    // Every one, at any depth, inside ignored and catalog folders too, however long the look takes; an item
    // whose own look saw every folder of it and no repository holds none.
    const std::optional<QStringList> nested = NestedRepositories::find(project.url, context.opener,
        NestedRepositories::Wanted::all, NestedRepositories::noLimit, inspection.withoutRepositories);
    if (!nested) return QStringLiteral("a folder inside it could not be read");
    for (const QString& folder : *nested)
        if (folder != project.url)
            if (Blocker blocker = repositoryWork(folder, context.stop, context.gitTimeout))
                return QStringLiteral("the repository inside it at %1 ").arg(folder) + *blocker;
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
    if (facts->workTreeElsewhere) return QStringLiteral("its repository's work tree is elsewhere");
    if (facts->stashCount > 0) return QStringLiteral("it has stashed changes");
    if (facts->hasUnreadableFolder) return QStringLiteral("git could not read a folder inside it");
    if (!facts->localBranches) return QStringLiteral("git could not list its branches");
    if (!nestedRootsAreSynced(inspection.project, among))
        return QStringLiteral("a repository inside it is not fully synced");
    if (!allBranchesPushed(*facts->localBranches, true))
        return QStringLiteral("a branch of it is not pushed to a remote branch");
    return std::nullopt;
}

// What holds the folder at `path` back beside the repositories inside it. The look the scan made through an
// item weighed everything: it gives the same answer unless it stopped at a repository.
std::optional<QString> doubtAbout(const QString& path,
    const QHash<QString, std::optional<ItemLook::Finding>>& looked, const DirectoryOpener& opener)
{
    const auto item = looked.constFind(QDir::cleanPath(path));
    if (item == looked.cend() || (*item && (*item)->weight == ItemLook::Finding::Weight::repository))
        return ItemLook::whyHeldBackBesideRepositories(path, {}, opener);
    return *item ? std::optional((*item)->words) : std::nullopt;
}

// What git ignores in a folder the catalog knows ("out/ca-key.pem", "target/release/data/ledger.sqlite") is
// the user's unless a tool of the project makes that folder and it holds only what that tool writes there
// (ItemLook, whose look through each item the scan made already): a clone would not bring it back. What git
// ignores elsewhere withholds the offer already, and a repository inside answers for itself
// (nestedRepositoriesBlocker).
Blocker knownFoldersBlocker(const QString& folder, const QStringList& ignored,
    const QHash<QString, std::optional<ItemLook::Finding>>& looked, const DirectoryOpener& opener)
{
    QSet<QString> judged;
    for (const QString& entry : ignored) {
        const QStringList names = entry.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const auto known = std::find_if(names.cbegin(), names.cend(), ArtifactCatalog::isKnown);
        if (known == names.cend()) continue;
        const QString path
            = folder + QLatin1Char('/') + QStringList(names.cbegin(), known + 1).join(QLatin1Char('/'));
        if (judged.contains(path)) continue;
        judged.insert(path);
        if (const std::optional<QString> doubt = doubtAbout(path, looked, opener))
            return QStringLiteral("git ignores %1/ in it, which may hold files of yours (%2)")
                .arg(QStringList(names.cbegin(), known + 1).join(QLatin1Char('/')), *doubt);
    }
    return std::nullopt;
}

Blocker repositoryBlocker(const ProjectFindings& inspection, const ScanContext& context)
{
    const GitFacts& facts = *inspection.facts;
    const QString& folder = inspection.project.url;
    if (!GitIgnoreEvaluator::outsideKnownFolders(facts.ignored).isEmpty())
        return QStringLiteral("git ignores files in it that are not build output");
    if (Blocker blocker = knownFoldersBlocker(folder, facts.ignored, inspection.looked, context.opener))
        return blocker;
    const std::optional<GitRepository> repository = GitRepository::open(folder);
    if (!repository) return QStringLiteral("its repository could not be read");
    if (Blocker blocker = ownWorkBlocker(*repository)) return QStringLiteral("it ") + *blocker;
    QStringList commits = facts.tagObjects;
    if (Blocker blocker = otherWorktreesBlocker(*repository, facts.filterDrivers, context, commits))
        return blocker;
    if (!repository->remotesHold(commits))
        return QStringLiteral("a tag or worktree of it has commits that are not pushed");
    if (Blocker blocker = overlookedFilesBlocker(*repository, folder)) return blocker;
    return nestedRepositoriesBlocker(inspection, context);
}

} // namespace

// A submodule, usually on a detached HEAD, passes when its commit is on its remote; so does a tool's
// checkout.
std::optional<QString> repositoryWork(const QString& folder, std::stop_token stop, double gitTimeout)
{
    const GitReading reading = GitStatusReader::details(folder, std::move(stop), gitTimeout);
    const GitDetails* details = reading.details();
    const GitFacts* facts = reading.facts();
    const std::optional<GitRepository> repository = GitRepository::open(folder);
    if (!details || !facts || !repository || details->status.is<GitStatus::NotARepo>()
        || facts->hasUnreadableFolder || facts->workTreeElsewhere)
        return QStringLiteral("could not be read");
    if (!details->changes.isEmpty()) return QStringLiteral("has uncommitted changes");
    if (facts->stashCount > 0) return QStringLiteral("has stashed changes");
    if (!facts->localBranches || !allBranchesPushed(*facts->localBranches, false))
        return QStringLiteral("has a branch that is not pushed");
    QStringList commits = facts->tagObjects;
    if (facts->headCommit) commits.append(*facts->headCommit);
    if (!repository->remotesHold(commits)) return QStringLiteral("has commits that are not pushed");
    return ownWorkBlocker(*repository);
}

bool mayBeOfferedWhole(const ProjectFindings& inspection, const QList<ProjectFindings>& among)
{
    return !findingsBlocker(inspection, among)
        && GitIgnoreEvaluator::outsideKnownFolders(inspection.facts->ignored).isEmpty();
}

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
