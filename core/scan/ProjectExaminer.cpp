#include "scan/ProjectExaminer.h"

#include "base/UrlSorting.h"
#include "git/GitIgnoreEvaluator.h"
#include "git/GitRepository.h"
#include "git/GitStatusReader.h"
#include "scan/ArtifactCatalog.h"
#include "scan/Classifier.h"
#include "scan/DirectoryReader.h"
#include "scan/look/ItemLook.h"
#include "scan/ScanEngine.h"

#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <charconv>
#include <optional>
#include <sys/stat.h>

namespace vellumtide::ProjectExaminer {

namespace {

// What git told of the group's repository; notARepo details and no facts for a group without one.
GitReading readRepository(const RepoGroup& group, const ScanContext& context)
{
    if (!group.repoURL) return { GitReading::Answer { GitDetails::notARepo(), {} } };
    return GitStatusReader::details(*group.repoURL, context.stop, context.gitTimeout);
}

// The candidates git ignores; none when git gave no facts, or looked at another folder than the group's.
QSet<QString> ignoredCandidates(const RepoGroup& group,
    const QHash<QUuid, QSet<QString>>& candidatesByProject, const std::optional<GitFacts>& facts)
{
    if (!group.repoURL || !facts || facts->workTreeElsewhere) return {};
    QStringList candidates;
    for (const Project& project : group.projects) {
        const auto found = candidatesByProject.constFind(project.id);
        if (found != candidatesByProject.cend())
            candidates.append(QStringList(found->cbegin(), found->cend()));
    }
    return GitIgnoreEvaluator::ignoredCandidates(candidates, *group.repoURL, facts->ignored);
}

// Marks an item as not to be pre-selected, saying why.
void holdBack(CleanableItem& item, QString why)
{
    item.confidence = CleanConfidence::caution;
    item.note = std::move(why);
}

// What the index of a group's repository tracks, read once per group, in process.
struct TrackedFiles {
    QString workTree; // canonical; empty when the repository could not be read
    std::optional<QList<QByteArray>> paths; // sorted, each once; nothing when the index could not be read
};

TrackedFiles trackedFiles(const QString& repositoryURL)
{
    const std::optional<GitRepository> repository = GitRepository::open(repositoryURL);
    if (!repository) return {};
    TrackedFiles tracked { repository->workTree(), repository->trackedPaths() };
    if (tracked.paths) { // a file in conflict stands in the index once per side
        std::sort(tracked.paths->begin(), tracked.paths->end());
        tracked.paths->erase(std::unique(tracked.paths->begin(), tracked.paths->end()), tracked.paths->end());
    }
    return tracked;
}

// An item holding a file git tracks would take what the repository holds (a JavaScript action keeps its
// node_modules in git): it is never pre-selected.
void cautionWhereGitTracks(QList<CleanableItem>& items, const TrackedFiles& tracked)
{
    for (CleanableItem& item : items) {
        if (item.kind == ArtifactKind::wholeProject) continue;
        const QString folder = QFileInfo(item.url).canonicalFilePath();
        if (!tracked.paths || tracked.workTree.isEmpty() || folder.isEmpty()) {
            if (item.confidence == CleanConfidence::safe)
                holdBack(item, QStringLiteral("git's index could not be read to see what it tracks in it"));
            continue;
        }
        if (!folder.startsWith(tracked.workTree + QLatin1Char('/')))
            continue; // git tracks nothing outside it
        const QByteArray prefix = folder.mid(tracked.workTree.size() + 1).toUtf8() + '/';
        const QList<QByteArray>& paths = *tracked.paths;
        const auto first = std::lower_bound(paths.cbegin(), paths.cend(), prefix);
        const auto end = std::find_if(
            first, paths.cend(), [&prefix](const QByteArray& path) { return !path.startsWith(prefix); });
        if (const qsizetype count = end - first; count > 0)
            holdBack(item,
                count == 1 ? QStringLiteral("git tracks 1 file in it")
                           : QStringLiteral("git tracks %1 files in it").arg(count));
    }
}

// The look through each item but the whole project, shown the item's folders by the walk that measures it:
// the whole look, or for a folder nothing places only the part that finds work inside.
std::vector<std::unique_ptr<ItemLook::Watch>> watchesOf(
    const QList<CleanableItem>& items, const ScanContext& context)
{
    std::vector<std::unique_ptr<ItemLook::Watch>> watches;
    for (const CleanableItem& item : items)
        watches.push_back(item.kind == ArtifactKind::wholeProject
                ? nullptr
                : std::make_unique<ItemLook::Watch>(item.url,
                    item.confidence == CleanConfidence::ignoredButUnknown ? ItemLook::Scope::workOnly
                                                                          : ItemLook::Scope::everything,
                    context.opener));
    return watches;
}

// An item is pre-selected only where the look through it (ItemLook, the one the Trash's door asks again)
// finds nothing but what its tool writes there; an item held back already by what git says names first what
// the look found at stake (a repository, a key, a data set, a release). A folder nothing places that is or
// holds a project or a repository (a scanned project git ignores) says so, never as an unverified row. What
// each whole look found goes into `judged.looked`, and each item it saw no repository in into
// `judged.withoutRepositories`.
void judgeByWhatLiesInside(QList<CleanableItem>& items,
    const std::vector<std::unique_ptr<ItemLook::Watch>>& watches, ProjectFindings& judged,
    const ScanContext& context)
{
    for (qsizetype index = 0; index < items.size(); ++index) {
        CleanableItem& item = items[index];
        ItemLook::Watch* watch = watches[static_cast<size_t>(index)].get();
        if (watch == nullptr) continue;
        const std::optional<ItemLook::Finding> found = watch->finding(context.stop);
        if (watch->sawNoRepository()) judged.withoutRepositories.insert(QDir::cleanPath(item.url));
        if (item.confidence == CleanConfidence::ignoredButUnknown) {
            if (found) holdBack(item, found->words);
            continue;
        }
        judged.looked.insert(QDir::cleanPath(item.url), found);
        if (!found) continue;
        if (item.confidence == CleanConfidence::safe)
            holdBack(item, found->words);
        else if (found->weight < ItemLook::Finding::Weight::rule)
            item.note = item.note.isEmpty() ? found->words : found->words + QStringLiteral("; ") + item.note;
    }
}

QStringList sortedByPath(const QSet<QString>& paths)
{
    QStringList list(paths.cbegin(), paths.cend());
    sortByPath(list);
    return list;
}

// A whole number as git writes one, optionally signed; nothing for anything else, or one too large.
std::optional<qint64> decimal(QStringView text)
{
    if (text.startsWith(QLatin1Char('+'))) text = text.mid(1);
    const QByteArray latin = text.toLatin1(); // other characters turn into '?', which fails below
    qint64 value = 0;
    const auto [end, error] = std::from_chars(latin.cbegin(), latin.cend(), value);
    if (latin.isEmpty() || error != std::errc() || end != latin.cend()) return std::nullopt;
    return value;
}

CleanableItem wholeProjectItem(const Project& project)
{
    return { QUuid::createUuid(), project.id, project.url, project.name, ArtifactKind::wholeProject,
        CleanConfidence::reclonable, project.identity };
}

} // namespace

QList<ProjectFindings> inspect(const RepoGroup& group, const QHash<QUuid, QSet<QString>>& candidatesByProject,
    const ScanContext& context)
{
    if (context.stop.stop_requested()) return {};
    const GitReading reading = readRepository(group, context);
    const GitDetails details = reading.details() ? *reading.details() : unreadableDetails();
    const std::optional<GitFacts> facts
        = group.repoURL && reading.facts() ? std::optional(*reading.facts()) : std::nullopt;
    for (const Project& project : group.projects)
        context.sink(ScanEvents::GitStatusUpdated { project.id, details });

    const QSet<QString> ignored = ignoredCandidates(group, candidatesByProject, facts);
    const std::optional<TrackedFiles> tracked
        = group.repoURL ? std::optional(trackedFiles(*group.repoURL)) : std::nullopt;
    QList<ProjectFindings> inspections;
    for (const Project& project : group.projects) {
        if (context.stop.stop_requested()) return {};
        const QStringList candidates = sortedByPath(candidatesByProject.value(project.id));
        QList<CleanableItem> items = Classifier::classify(
            project.id, candidates, ignored, group.repoURL.has_value(), context.opener);
        if (tracked) cautionWhereGitTracks(items, *tracked);
        inspections.append({ project, details, std::move(items), facts, {} });
    }
    return inspections;
}

void report(
    const ProjectFindings& inspection, const QList<ProjectFindings>& among, const ScanContext& context)
{
    if (context.stop.stop_requested()) return;
    QList<CleanableItem> items = inspection.items;
    // A project that may still be offered whole is measured with its items in one walk.
    const bool mayBeWhole = mayBeOfferedWhole(inspection, among);
    if (mayBeWhole) items.append(wholeProjectItem(inspection.project));
    // A clone inside is someone's work whether or not the project itself is kept in git.
    const std::vector<std::unique_ptr<ItemLook::Watch>> watches = watchesOf(items, context);
    QList<FolderWatcher*> watchers;
    for (const std::unique_ptr<ItemLook::Watch>& watch : watches)
        watchers.append(watch.get());
    std::optional<QList<Measurement>> measured = ScanEngine::measureSizes(items, watchers, context);
    if (!measured) return;
    ProjectFindings judged = inspection;
    judgeByWhatLiesInside(items, watches, judged, context);
    if (mayBeWhole && !mayOfferWholeProject(judged, among, context)) {
        items.removeLast();
        measured->removeLast();
    }
    context.sink(ScanEvents::ItemsClassified { inspection.project.id, items });
    for (qsizetype index = 0; index < items.size(); ++index)
        context.sink(
            ScanEvents::SizeUpdated { items[index].id, (*measured)[index].bytes, (*measured)[index].linked });
}

bool isBranchPushed(QStringView line)
{
    const QList<QStringView> fields = line.split(QChar(u'\0'));
    // Only a remote-tracking branch is somewhere else: an upstream that is a local branch is not.
    if (fields.size() != 3 || fields[0].isEmpty() || !fields[1].startsWith(u"refs/remotes/")) return false;
    const QStringView track = fields[2];
    if (track.isEmpty()) return true;
    const QStringView behindPrefix = u"[behind ";
    if (!track.startsWith(behindPrefix) || !track.endsWith(QLatin1Char(']'))) return false;
    const std::optional<qint64> behind
        = decimal(track.mid(behindPrefix.size(), track.size() - behindPrefix.size() - 1));
    return behind && *behind > 0;
}

GitDetails unreadableDetails()
{
    GitDetails details;
    details.status = GitStatus::dirty(0); // GitStatus::isUnknown()
    return details;
}

} // namespace vellumtide::ProjectExaminer
