#pragma once

#include "git/GitDetails.h"
#include "scan/ProjectFindings.h"
#include "scan/RepoGroup.h"
#include "scan/ScanContext.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUuid>

namespace vellumtide {

// The work of a scan's two phases: inspecting one repository group, then reporting one project.
namespace ProjectExaminer {

// Phase A for one group: reads the repository's git state once, sends GitStatusUpdated for each project
// of the group (all with the same details), asks git once which candidates it ignores, lists stashes and
// local branches when the repository is fully synced and one of the projects is its root, and
// classifies each project's candidates (sorted by path). One inspection per project, in group order;
// an empty list when the scan is stopped before the last project is classified (no git runs when it
// was stopped before the call). A group without a repository runs no git at all.
//
// A repository whose state git could not give (git missing, timed out, refusing the folder) is
// reported with unreadableDetails(), never as GitDetails::notARepo(): an unknown state must not
// look like a plain folder whose safe items may be pre-selected.
QList<ProjectFindings> inspect(const RepoGroup& group, const QHash<QUuid, QSet<QString>>& candidatesByProject,
    const ScanContext& context);

// Phase B for one project: decides whether the whole project may be offered for removal (see
// mayOfferWholeProject), sends ItemsClassified (also with no item), then measures every item, the
// whole-project item included. `among` is every inspection of the scan. Does nothing once stopped.
void report(
    const ProjectFindings& inspection, const QList<ProjectFindings>& among, const ScanContext& context);

// The whole project is offered as re-clonable only when it is its repository's root, the repository is
// fully synced, nothing is stashed, every local branch has an upstream and nothing unpushed, every
// repository root nested in its folder is fully synced, and git ignores nothing in the folder outside
// folders the artifact catalog knows. The last test (a git run) is made only when all others hold.
bool mayOfferWholeProject(
    const ProjectFindings& inspection, const QList<ProjectFindings>& among, const ScanContext& context);

// Whether one line of the branch listing (name NUL upstream NUL track, no line break) has nothing
// unpushed: it has exactly three fields, a name, an upstream, and a track that is empty or says only
// "[behind N]" with N > 0.
bool isBranchPushed(QStringView line);

// The details reported for a repository whose state git could not give: dirty with no listed change,
// the one state that keeps every item from being pre-selected and withholds the whole-project offer,
// and that shows the repository among those with unsynced work.
GitDetails unreadableDetails();

} // namespace ProjectExaminer

} // namespace vellumtide
