#include "scan/ProjectExaminer.h"

#include "base/UrlSorting.h"
#include "git/GitIgnoreEvaluator.h"
#include "git/GitStatusReader.h"
#include "scan/Classifier.h"
#include "scan/DirectoryReader.h"
#include "scan/ScanEngine.h"

#include <QFile>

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

// Whether `folder` or a folder one or two levels down is the working tree of a repository (vendor/other/.git,
// node_modules/@scope/package/.git): work of its own may live there, so the folder must not be pre-selected.
// Deeper ones are left to the whole-project test, which looks everywhere.
bool holdsRepository(const QString& folder, const DirectoryOpener& opener, int levels = 2)
{
    DirectoryReader reader = DirectoryReader::open(folder, opener);
    for (const DirectoryEntry& entry : reader.entries()) {
        if (entry.rawName == ".git") return true;
        const std::optional<QString> name = entry.name();
        if (levels > 0 && name && entry.type == DirectoryEntry::Type::directory
            && holdsRepository(folder + QLatin1Char('/') + *name, opener, levels - 1))
            return true;
    }
    return false;
}

// Items that would be pre-selected but hold a repository are only offered with caution.
void cautionWhereRepositoriesAre(QList<CleanableItem>& items, const DirectoryOpener& opener)
{
    for (CleanableItem& item : items) {
        if (item.confidence != CleanConfidence::safe || !holdsRepository(item.url, opener)) continue;
        item.confidence = CleanConfidence::caution;
        item.holdsRepository = true;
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
    QList<ProjectFindings> inspections;
    for (const Project& project : group.projects) {
        if (context.stop.stop_requested()) return {};
        const QStringList candidates = sortedByPath(candidatesByProject.value(project.id));
        QList<CleanableItem> items = Classifier::classify(
            project.id, candidates, ignored, group.repoURL.has_value(), context.opener);
        // A clone inside is someone's work whether or not the project itself is kept in git.
        cautionWhereRepositoriesAre(items, context.opener);
        inspections.append({ project, details, std::move(items), facts });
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
