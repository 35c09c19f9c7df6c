#include "scan/ProjectExaminer.h"

#include "base/UrlSorting.h"
#include "git/GitClient.h"
#include "git/GitIgnoreEvaluator.h"
#include "git/GitStatusReader.h"
#include "scan/Classifier.h"
#include "scan/ScanEngine.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace vellumtide::ProjectExaminer {

namespace {

// What git says about a repository's stashes and branches; the same for every project of the group.
struct RepositoryListings {
    std::optional<QString> stashList;
    std::optional<QString> localBranches;
};

const QStringList& branchListingArguments()
{
    static const QStringList arguments { QStringLiteral("for-each-ref"),
        QStringLiteral("--format=%(refname:short)%00%(upstream)%00%(upstream:track)"),
        QStringLiteral("refs/heads") };
    return arguments;
}

// The output of a git run that exited 0; nothing when it failed, timed out or was stopped.
std::optional<QString> outputOfSuccess(
    const QStringList& arguments, const QString& folder, const ScanContext& context)
{
    try {
        const ProcessResult result
            = GitClient::run(arguments, folder, std::nullopt, context.stop, context.gitTimeout);
        if (result.exitCode == 0 && !context.stop.stop_requested()) return result.outputText();
    } catch (const ProcessRunnerError&) {
    }
    return std::nullopt;
}

GitDetails readDetails(const RepoGroup& group, const ScanContext& context)
{
    if (!group.repoURL) return GitDetails::notARepo();
    const GitReading inspection = GitStatusReader::details(*group.repoURL, context.stop, context.gitTimeout);
    if (const GitDetails* details = inspection.details()) return *details;
    return unreadableDetails();
}

QSet<QString> ignoredCandidates(const RepoGroup& group,
    const QHash<QUuid, QSet<QString>>& candidatesByProject, const ScanContext& context)
{
    if (!group.repoURL) return {};
    QStringList candidates;
    for (const Project& project : group.projects) {
        const auto found = candidatesByProject.constFind(project.id);
        if (found != candidatesByProject.cend())
            candidates.append(QStringList(found->cbegin(), found->cend()));
    }
    return GitIgnoreEvaluator::checkIgnore(candidates, *group.repoURL, context.stop, context.gitTimeout);
}

// Stashes and branches matter only to the whole-project offer, so they are listed only where it is
// possible: a fully synced repository that has a project at its root.
RepositoryListings listStashesAndBranches(
    const RepoGroup& group, const GitDetails& details, const ScanContext& context)
{
    if (!group.repoURL || !details.status.is<GitStatus::FullySynced>()) return {};
    if (std::none_of(group.projects.cbegin(), group.projects.cend(), std::mem_fn(&Project::isRepositoryRoot)))
        return {};
    RepositoryListings listings;
    listings.stashList
        = outputOfSuccess({ QStringLiteral("stash"), QStringLiteral("list") }, *group.repoURL, context);
    listings.localBranches = outputOfSuccess(branchListingArguments(), *group.repoURL, context);
    return listings;
}

QStringList sortedByPath(const QSet<QString>& paths)
{
    QStringList list(paths.cbegin(), paths.cend());
    sortByPath(list);
    return list;
}

bool nestedRootsAreSynced(const Project& project, const QList<ProjectFindings>& among)
{
    const QString inside = project.url + QLatin1Char('/');
    return std::all_of(among.cbegin(), among.cend(), [&inside](const ProjectFindings& other) {
        return !other.project.url.startsWith(inside) || !other.project.isRepositoryRoot()
            || other.details.status.is<GitStatus::FullySynced>();
    });
}

bool allBranchesPushed(const QString& listing)
{
    const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return !lines.isEmpty() && std::all_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return isBranchPushed(line);
    });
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
    const GitDetails details = readDetails(group, context);
    for (const Project& project : group.projects)
        context.sink(ScanEvents::GitStatusUpdated { project.id, details });

    const QSet<QString> ignored = ignoredCandidates(group, candidatesByProject, context);
    const RepositoryListings listings = listStashesAndBranches(group, details, context);
    QList<ProjectFindings> inspections;
    for (const Project& project : group.projects) {
        if (context.stop.stop_requested()) return {};
        const QStringList candidates = sortedByPath(candidatesByProject.value(project.id));
        QList<CleanableItem> items = Classifier::classify(
            project.id, candidates, ignored, group.repoURL.has_value(), context.opener);
        inspections.append(
            { project, details, std::move(items), listings.stashList, listings.localBranches });
    }
    return inspections;
}

void report(
    const ProjectFindings& inspection, const QList<ProjectFindings>& among, const ScanContext& context)
{
    if (context.stop.stop_requested()) return;
    QList<CleanableItem> items = inspection.items;
    if (mayOfferWholeProject(inspection, among, context)) items.append(wholeProjectItem(inspection.project));
    context.sink(ScanEvents::ItemsClassified { inspection.project.id, items });
    ScanEngine::measureSizes(items, context);
}

bool mayOfferWholeProject(
    const ProjectFindings& inspection, const QList<ProjectFindings>& among, const ScanContext& context)
{
    const Project& project = inspection.project;
    if (!inspection.details.status.is<GitStatus::FullySynced>() || !project.isRepositoryRoot()) return false;
    if (!inspection.stashList || !inspection.stashList->isEmpty() || !inspection.localBranches) return false;
    if (!nestedRootsAreSynced(project, among) || !allBranchesPushed(*inspection.localBranches)) return false;
    const std::optional<QStringList> ignored
        = GitIgnoreEvaluator::ignoredFolders(project.url, context.stop, context.gitTimeout);
    return ignored && ignored->isEmpty();
}

bool isBranchPushed(QStringView line)
{
    const QList<QStringView> fields = line.split(QChar(u'\0'));
    if (fields.size() != 3 || fields[0].isEmpty() || fields[1].isEmpty()) return false;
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
    details.status = GitStatus::dirty(0);
    return details;
}

} // namespace vellumtide::ProjectExaminer
