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

#include <optional>
#include <stop_token>

namespace vellumtide {

// The work of a scan after its walk: inspecting one repository group, then reporting each of its projects.
namespace ProjectExaminer {

// For one group: reads the repository's git state once (details, stashes, branches, tags, what git
// ignores; see GitStatusReader::details), sends GitStatusUpdated for each project of the group (all with
// the same details), takes the candidates git ignores from that reading, and classifies each project's
// candidates (sorted by path). An item holding a file git tracks (the index, read once per group) is only
// caution, "git tracks N files in it". One inspection per project, in group order; an empty list when the
// scan is stopped before the last project is classified (no git runs when it was stopped before the call).
// A group without a repository runs no git at all.
//
// A repository whose state git could not give (git missing, timed out, refusing the folder) is
// reported with unreadableDetails(), never as GitDetails::notARepo(): an unknown state must not
// look like a plain folder whose safe items may be pre-selected.
QList<ProjectFindings> inspect(const RepoGroup& group, const QHash<QUuid, QSet<QString>>& candidatesByProject,
    const ScanContext& context);

// For one project: measures every item, and the whole project where it may be offered (mayBeOfferedWhole),
// the look through each item (ItemLook) riding on the walk that measures it: an item where the look finds
// anything but what its tool writes there is only caution, its note naming what the look found at stake
// first, and a folder nothing places that is or holds a repository or a project is caution, saying so. Then
// decides whether the whole project may be offered for removal (see mayOfferWholeProject), sends
// ItemsClassified (also with no item) and the SizeUpdated of every item, the whole-project item included.
// `among` is every inspection of the scan. Does nothing once stopped, and sends nothing when stopped while it
// measures.
void report(
    const ProjectFindings& inspection, const QList<ProjectFindings>& among, const ScanContext& context);

// The whole project is offered as re-clonable only when nothing in it exists only on this disk: it is its
// repository's root, the repository's working tree is that folder, the repository is fully synced, nothing
// is stashed, git could read every folder, every local branch has an upstream among the remote-tracking
// branches and nothing unpushed, every repository root nested in its folder (`among`) is fully synced, and
// git ignores nothing in the folder outside folders the artifact catalog knows, nor anything in a folder of a
// medium-tier name that may hold the user's files (Classifier::mediumTierDoubt). Then, read in process: no
// hook that someone wrote, no reference beside branches, tags and remote-tracking branches (notes, say)
// that no remote holds, every tag and every other worktree's commit is on a remote-tracking branch, other
// worktrees have no changes (a status run each), no file git was told to overlook (skip-worktree,
// assume-unchanged) differs from the index, and every repository anywhere inside (catalog and ignored
// folders, submodules included) holds no work of its own (two git runs each). The reads are made only when
// the tests before them hold.
bool mayOfferWholeProject(
    const ProjectFindings& inspection, const QList<ProjectFindings>& among, const ScanContext& context);

// Whether the tests of mayOfferWholeProject that read nothing but `inspection` and `among` leave the offer
// open: its items are then measured in one walk with the whole project, before the looks through them decide.
bool mayBeOfferedWhole(const ProjectFindings& inspection, const QList<ProjectFindings>& among);

// Why mayOfferWholeProject says no, in words that complete "No longer re-clonable: "; nothing when it
// says yes.
std::optional<QString> wholeProjectBlocker(
    const ProjectFindings& inspection, const QList<ProjectFindings>& among, const ScanContext& context);

// Makes the whole-project test again, from nothing, for the project folder at `projectURL`: right before a
// whole project goes to the Trash, since work may have appeared in it since the scan. Nothing when the
// test still holds; otherwise the line that says why, such as "No longer re-clonable: it has uncommitted
// changes". Blocks while git runs; never call it on the main thread.
std::optional<QString> recheckWholeProject(const QString& projectURL, std::stop_token stop = {},
    double gitTimeout = GitClient::defaultTimeout, const DirectoryOpener& opener = {});

// What in the repository at `folder` exists only on this disk, in words that complete "it …" ("has
// uncommitted changes"): changes, stashes, an unreadable folder, a working tree elsewhere, a branch with
// nothing or something unpushed upstream, a commit (HEAD, a tag) that no remote-tracking branch contains,
// hooks or references of its own. Nothing when a clone gives it all back. Blocks while git runs.
std::optional<QString> repositoryWork(
    const QString& folder, std::stop_token stop = {}, double gitTimeout = GitClient::defaultTimeout);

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
