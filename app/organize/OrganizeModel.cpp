/*
 * Keeps the state behind the Organize page: candidates, the entries planned from them, ticks,
 * group choices and past runs, and words the texts shown about them. A new destination, layout or
 * group goes through rebuildEntries(), which plans again, applies the group choices, refreshes the
 * statuses and drops ticks that no longer fit. Filters, counts and sentences are worked out from
 * that state on each call, so they hold no copies to keep in step. At start-up the journal is
 * loaded first, then a run cut short is settled, and only then are notices posted.
 */
#include "organize/OrganizeModel.h"

#include "organize/OrganizeCandidates.h"
#include "organize/OrganizePaths.h"
#include "organize/OrganizePlanner.h"
#include "services/HomeDirectory.h"
#include "services/SetAsideNotice.h"
#include "services/ToastCenter.h"

#include "agents/AgentLocations.h"
#include "base/Error.h"
#include "base/NormalizedPath.h"
#include "base/PathContainment.h"
#include "base/Plural.h"
#include "base/UserDefaults.h"

#include <QCollator>
#include <QDir>
#include <QThreadPool>

#include <algorithm>

namespace mossgate {

using namespace vellumtide;

namespace {

const QString destinationKey = QStringLiteral("organizeDestination");
const QString layoutKey = QStringLiteral("organizeLayout");

// An overridden home neither reads the saved destination here nor writes it in
// setDestinationRoot(), so such a session leaves the user's own choice alone. With home /h/ann and
// nothing stored, the result is /h/ann/Code.
QString storedDestination(const QString& home, bool homeOverridden)
{
    if (!homeOverridden) {
        const QVariant stored = UserDefaults::standard()->value(destinationKey);
        // A missing key gives an invalid QVariant, whose toString() would be an empty path.
        // Checking the type sends that case, and a value of another type, to the default below.
        if (stored.typeId() == QMetaType::QString) return normalizedPath(stored.toString());
    }
    return normalizedPath(home + QStringLiteral("/Code"));
}

OrganizeLayout storedLayout()
{
    // A missing key reads as an empty string, and text that yields no layout falls back to
    // byAgent.
    return organizeLayoutFromString(UserDefaults::standard()->value(layoutKey).toString())
        .value_or(OrganizeLayout::byAgent);
}

} // namespace

OrganizeModel::Options OrganizeModel::Options::standard()
{
    Options options;
    options.home = resolvedHomeDirectory();
    options.homeOverridden = homeOverride().has_value();
    // Shared ownership matters: the pruning task started by the constructor holds its own
    // reference and may still be running when the model is destroyed.
    options.relinker = std::make_shared<const AgentRelinker>(AgentLocations(options.home));
    options.workingProcesses = [] { return ProcessLister::workingProcesses(); };
    return options;
}

// Members are initialised in the order the class declares them, not in the order written here. The
// journal, m_destinationRoot and its home flag build on m_home and m_homeOverridden, so those two
// must stay declared first. The toast centre may be null, in which case the start-up notices are
// not shown.
OrganizeModel::OrganizeModel(ToastCenter* toasts, Options options, QObject* parent)
    : QObject(parent)
    , m_toasts(toasts)
    , m_home(normalizedPath(options.home))
    , m_homeOverridden(options.homeOverridden)
    , m_relinker(std::move(options.relinker))
    , m_workingProcesses(std::move(options.workingProcesses))
    , m_journal(OrganizeJournal::in(m_home))
    , m_destinationRoot(storedDestination(m_home, m_homeOverridden))
    , m_layout(storedLayout())
{
    // The runs must be in m_runs before settleInterruptedRun() is called, because it searches that
    // list.
    const OrganizeJournal::Loaded loaded = m_journal.load();
    m_runs = loaded.runs;
    // Start-up notices, not failures of a move: none has been tried yet.
    QStringList notices;
    if (loaded.setAside)
        notices << setAsideNotice(QStringLiteral("The organize journal"),
            QStringLiteral("the runs it could not read can no longer be undone"),
            displayPath(*loaded.setAside));
    if (const auto interrupted = settleInterruptedRun()) notices << *interrupted;
    if (m_toasts && !notices.isEmpty()) m_toasts->post(notices.join(u' '), ToastCenter::Toast::Style::info);
    // Backups wait for their undo; past 30 days they go even when no relink comes to prune them.
    QThreadPool::globalInstance()->start([relinker = m_relinker] { relinker->pruneExpiredBackups(); });
}

// A run cut short is told once: settled, it is saved as an ordinary run of what moved.
std::optional<QString> OrganizeModel::settleInterruptedRun()
{
    // A plannedMoves value still present is what marks a run as unfinished.
    const auto cut = [](const OrganizeRun& run) { return run.plannedMoves.has_value(); };
    // With no such run the journal is not written at all, which is the usual start.
    if (std::none_of(m_runs.cbegin(), m_runs.cend(), cut)) return std::nullopt;
    std::optional<OrganizeExecutor::Interruption> interruption;
    try {
        // The callback settles the list that update() hands it, not m_runs. The list that comes
        // back then replaces m_runs, so memory follows what the journal holds.
        m_runs = m_journal
                     .update([&interruption](QList<OrganizeRun>& runs) {
                         interruption = OrganizeExecutor::settleInterrupted(runs);
                     })
                     .runs;
    } catch (const Error& error) {
        // Settled in memory all the same: what a second settling finds done, it leaves.
        interruption = OrganizeExecutor::settleInterrupted(m_runs);
        // The failure is kept for the page while the notice about the interrupted run is still
        // returned, so the user learns of both.
        m_failures << journalFailure(error.message());
    }
    if (!interruption) return std::nullopt;
    return interruptedNotice(*interruption);
}

OrganizeModel::~OrganizeModel() = default;

void OrganizeModel::setDestinationRoot(const QString& path)
{
    if (!m_homeOverridden) UserDefaults::standard()->setValue(destinationKey, normalizedPath(path));
    assign(m_destinationRoot, normalizedPath(path));
    rebuildEntries();
}

void OrganizeModel::setLayout(OrganizeLayout layout)
{
    UserDefaults::standard()->setValue(layoutKey, toString(layout));
    assign(m_layout, layout);
    // Cleared before the rebuild, which would otherwise lay group choices made under the former
    // layout over the new plan. Ticks are not cleared: rebuildEntries() keeps those whose entries
    // are still ready.
    assign(m_groupOverrides, {});
    rebuildEntries();
}

void OrganizeModel::clearFailures()
{
    assign(m_failures, {});
}

void OrganizeModel::setTrashEmptySourceFolders(bool trash)
{
    assign(m_trashEmptySourceFolders, trash);
}

// Stores the entry, or clears it when given nothing; no move starts here.
void OrganizeModel::setPendingMove(const std::optional<OrganizeEntry>& entry)
{
    assign(m_pendingMove, entry);
}

QList<OrganizeEntry> OrganizeModel::readyEntries() const
{
    QList<OrganizeEntry> ready;
    std::copy_if(m_entries.cbegin(), m_entries.cend(), std::back_inserter(ready),
        [](const OrganizeEntry& entry) { return entry.status.isReady(); });
    return ready;
}

// Narrows the ready entries to those whose candidate has no projectsFolder. Ready entries that
// have one are left out here but can still be ticked, so this list may be shorter than what
// selectedEntries() draws from.
QList<OrganizeEntry> OrganizeModel::scatteredEntries() const
{
    QList<OrganizeEntry> scattered = readyEntries();
    scattered.removeIf([](const OrganizeEntry& entry) { return entry.candidate.projectsFolder.has_value(); });
    return scattered;
}

QList<OrganizeEntry> OrganizeModel::organizedEntries() const
{
    QList<OrganizeEntry> organized;
    std::copy_if(
        m_entries.cbegin(), m_entries.cend(), std::back_inserter(organized), [](const OrganizeEntry& entry) {
            return std::holds_alternative<OrganizeStatus::AlreadyOrganized>(entry.status.value);
        });
    return organized;
}

// Leaves out ready, already organized and missing entries, so what remains is held up by something
// such as a running process, a shell profile or a taken destination. counts() applies the same
// test for needingAttention, and the two must change together.
QList<OrganizeEntry> OrganizeModel::blockedEntries() const
{
    QList<OrganizeEntry> blocked;
    std::copy_if(
        m_entries.cbegin(), m_entries.cend(), std::back_inserter(blocked), [](const OrganizeEntry& entry) {
            const auto& value = entry.status.value;
            return !entry.status.isReady() && !std::holds_alternative<OrganizeStatus::AlreadyOrganized>(value)
                && !std::holds_alternative<OrganizeStatus::Missing>(value);
        });
    return blocked;
}

// Starts from the ready entries, so a ticked path whose entry is blocked is not returned, and the
// order is that of the plan rather than of the unordered set of ticks.
QList<OrganizeEntry> OrganizeModel::selectedEntries() const
{
    QList<OrganizeEntry> selected;
    for (const OrganizeEntry& entry : readyEntries())
        if (m_selectedSources.contains(entry.candidate.path)) selected.append(entry);
    return selected;
}

void OrganizeModel::rebuildEntries()
{
    // Placement takes two passes. The planner first gives each candidate a group by layout, then
    // the user's overrides replace some of those groups. Since the group is part of where a
    // project goes, statuses from the first pass can be out of date: two projects with the same
    // folder name in different groups clash once an override puts them in one.
    QList<OrganizeEntry> planned
        = OrganizePlanner::plan(m_candidates, m_layout, m_destinationRoot, m_processes, m_shell);
    for (OrganizeEntry& entry : planned)
        if (const auto group = m_groupOverrides.constFind(entry.candidate.path);
            group != m_groupOverrides.cend())
            entry.group = *group;
    // Must come after the overrides and before the ticks are filtered, because readyEntries()
    // below reads m_entries.
    assign(m_entries, OrganizePlanner::refreshStatuses(planned, m_processes, m_shell));
    // Ticks can only shrink here: a path stays if it was ticked and its entry is still ready. One
    // that is blocked now and ready after a later rebuild does not get its tick back from this
    // method.
    QSet<QString> stillReady;
    for (const OrganizeEntry& entry : readyEntries())
        if (m_selectedSources.contains(entry.candidate.path)) stillReady.insert(entry.candidate.path);
    assign(m_selectedSources, stillReady);
}

void OrganizeModel::toggle(const QString& path)
{
    QSet<QString> selected = m_selectedSources;
    // remove() reports whether the path was ticked, so one call both unticks it and tells when to
    // tick it instead.
    if (!selected.remove(path)) selected.insert(path);
    // Unticking is recorded as false rather than by leaving the path out, which keeps a refusal
    // apart from a project the user has not touched.
    m_userChoices.insert(path, selected.contains(path));
    assign(m_selectedSources, selected);
}

// Paths are compared as given, so the caller must pass the candidate's own path. The override is
// stored even if the project turns out to be blocked in the new group.
void OrganizeModel::setGroup(const QString& group, const QString& path)
{
    QMap<QString, QString> overrides = m_groupOverrides;
    overrides.insert(path, group);
    assign(m_groupOverrides, overrides);
    rebuildEntries();
    // Choosing a group also ticks the project, but only if it is ready there. This has to follow
    // the rebuild, since the old entries would show the status for the former group.
    for (const OrganizeEntry& entry : readyEntries())
        if (entry.candidate.path == path) {
            m_userChoices.insert(path, true);
            assign(m_selectedSources, m_selectedSources + QSet<QString> { path });
        }
}

// Plans a single project, or the workspace it belongs to, apart from the list. The group overrides
// are not applied, and the other entries are not passed to the planner, so a clash with one of
// them is not taken into account. The entry can come back with a status other than ready, which
// the caller has to check.
std::optional<OrganizeEntry> OrganizeModel::destination(
    const QString& projectPath, const std::optional<QString>& group) const
{
    const OrganizeCandidate candidate = candidateFor(normalizedPath(projectPath));
    // Tested on the candidate's path, which may be a workspace above the project. With the
    // destination /h/ann/Code, a candidate at /h/ann/Code/claude/app gives nothing, and so does
    // the destination folder itself.
    if (PathContainment::isOrLiesIn(candidate.path, m_destinationRoot)) return std::nullopt;
    // constFirst() needs a non-empty list, so the planner must return an entry for the one
    // candidate it is given.
    OrganizeEntry entry
        = OrganizePlanner::plan({ candidate }, m_layout, m_destinationRoot, m_processes, m_shell)
              .constFirst();
    // The flat layout has no group folders, so a group asked for there is ignored. Elsewhere the
    // new group changes the destination, and the status has to be worked out again.
    if (group && m_layout != OrganizeLayout::flat) {
        entry.group = group;
        entry = OrganizePlanner::refreshStatuses({ entry }, m_processes, m_shell).constFirst();
    }
    return entry;
}

OrganizeCandidate OrganizeModel::candidateFor(const QString& path) const
{
    // What the last refresh gathered, read off the window's thread: the records that name it, the links
    // into it, its worktrees and environments, and the tool's workspace it moves with.
    for (const OrganizeCandidate& known : m_candidates)
        if (known.path == path
            || (!known.workspaceTool.isEmpty() && PathContainment::liesIn(path, known.path)))
            return known;
    // Not gathered yet: its workspace, at least, is known from the folders above it.
    const std::optional<OrganizeCandidates::Root> workspace = OrganizeCandidates::workspaceOf(path, m_home);
    // The workspace stands in for the project from here on, so the remote, the leading agent and
    // the sessions are read for the folder that would really move.
    const QString folder = workspace ? workspace->path : path;
    // inputs may be unset; an empty index then means that no agent history is found for the
    // folder.
    const AgentHistoryIndex index = inputs ? inputs().index : AgentHistoryIndex::empty();
    // The values are matched to the fields by position, so reordering the struct's fields changes
    // their meaning here. Links, worktrees, environments and outside records are not gathered on
    // this path, so the warnings built from them do not appear for this candidate.
    OrganizeCandidate candidate { folder, workspace.has_value(), OrganizeCandidates::gitRemote(folder),
        OrganizeCandidates::leadingAgent(folder, index), !index.sessionsUnder(folder).isEmpty(), false, {} };
    if (workspace) candidate.workspaceTool = workspace->tool;
    return candidate;
}

QStringList OrganizeModel::existingGroups() const
{
    // These names are offered even before their folders exist, and they are all that is left when
    // the destination folder is missing, since entryList() is then empty.
    QStringList groups { QStringLiteral("claude"), QStringLiteral("codex"), QStringLiteral("cursor"),
        QStringLiteral("vscode"), QStringLiteral("antigravity"), QStringLiteral("other") };
    // Without QDir::Hidden in the filter, hidden folders are not offered as groups.
    groups += QDir(m_destinationRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Duplicates are matched by exact case, while the sort below ignores case: a folder named
    // Claude is listed next to claude rather than merged with it.
    groups.removeDuplicates();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(groups.begin(), groups.end(),
        [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return groups;
}

QString OrganizeModel::displayPath(const QString& path) const
{
    const QString normalized = normalizedPath(path);
    // The slash in the prefix keeps a sibling out: with home /h/ann, /h/anna/x stays whole.
    // /h/ann/Code loses the six characters of the home and becomes ~/Code. The home folder itself
    // has no slash after it and is shown in full.
    if (normalized.startsWith(m_home + u'/')) return u'~' + normalized.mid(m_home.size());
    return normalized;
}

namespace {

// Names joined as a sentence reads them: "a", "a and b", "a, b and c".
QString joinedNames(QStringList names)
{
    // The list must hold at least one name, as takeLast() requires. It is a copy, so the caller's
    // list keeps its last element.
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// An environment in the project by its path there, one elsewhere by its whole path.
QString environmentName(const QString& environment, const QString& project, const OrganizeModel& model)
{
    // The extra one skips the slash: for the project /p/app, /p/app/.venv is shown as .venv.
    if (PathContainment::liesIn(environment, project)) return environment.mid(project.size() + 1);
    return model.displayPath(environment);
}

} // namespace

std::optional<QString> OrganizeModel::silentDrivesText() const
{
    if (m_silentDrives.isEmpty()) return std::nullopt;
    QStringList shown;
    for (const QString& drive : m_silentDrives)
        shown << displayPath(drive);
    return silentDrivesSentence(shown);
}

QString OrganizeModel::silentDrivesSentence(const QStringList& drives)
{
    const bool one = drives.size() == 1;
    // All four values go into one arg() call, which fills the places in a single pass. Chained
    // calls would treat a %1 inside a drive's path as another place to fill.
    return QStringLiteral(
        "The %1 at %2 did not answer, so the projects on %3 are not listed. Refresh once %4 back.")
        .arg(one ? QStringLiteral("drive") : QStringLiteral("drives"), joinedNames(drives),
            one ? QStringLiteral("it") : QStringLiteral("them"),
            one ? QStringLiteral("it is") : QStringLiteral("they are"));
}

// ticked, unticked and needingAttention exclude each other and together cover the entries that are
// neither organized nor missing. scattered cuts across them: a ready, ticked entry without a
// projectsFolder adds one to scattered and one to ticked.
OrganizeModel::Counts OrganizeModel::counts() const
{
    Counts counts;
    counts.orphans = m_orphans.size();
    for (const OrganizeEntry& entry : m_entries) {
        const auto& status = entry.status.value;
        if (std::holds_alternative<OrganizeStatus::AlreadyOrganized>(status)
            || std::holds_alternative<OrganizeStatus::Missing>(status))
            continue;
        if (!entry.candidate.projectsFolder) ++counts.scattered;
        if (!entry.status.isReady())
            ++counts.needingAttention;
        else if (m_selectedSources.contains(entry.candidate.path))
            ++counts.ticked;
        else
            ++counts.unticked;
    }
    return counts;
}

QString OrganizeModel::sidebarSubtitle() const
{
    // Before the first load the counts would be zero and the text below would claim that
    // everything is in place.
    if (!m_hasLoaded) return QStringLiteral("Gather scattered projects");
    const Counts counted = counts();
    QStringList parts;
    // Zero counts are left out. Three ticked and one blocked give "3 to gather, 1 needs
    // attention".
    if (counted.ticked > 0) parts << QString::number(counted.ticked) + QStringLiteral(" to gather");
    if (counted.unticked > 0) parts << QString::number(counted.unticked) + QStringLiteral(" unticked");
    if (counted.needingAttention > 0)
        parts << QString::number(counted.needingAttention)
                + QLatin1String(counted.needingAttention == 1 ? " needs attention" : " need attention");
    if (counted.orphans > 0) parts << QString::number(counted.orphans) + QStringLiteral(" to relink");
    if (!parts.isEmpty()) return parts.join(QStringLiteral(", "));
    // What lies on a drive that did not answer was never looked at.
    if (!m_silentDrives.isEmpty())
        return vellumtide::Plural::counted(m_silentDrives.size(), "drive", "drives")
            + QStringLiteral(" did not answer");
    return QStringLiteral("Everything in place");
}

std::optional<QString> OrganizeModel::brokenLinksText(const OrganizeCandidate& candidate) const
{
    // The early return also guards joinedNames(), which cannot take an empty list. The other
    // warning texts about a candidate's lists begin the same way.
    if (candidate.linkedFrom.isEmpty()) return std::nullopt;
    QStringList links;
    for (const QString& link : candidate.linkedFrom)
        links.append(displayPath(link));
    return joinedNames(links)
        + (candidate.linkedFrom.size() == 1 ? QStringLiteral(" links into ") : QStringLiteral(" link into "))
        + candidate.name() + QStringLiteral(": moving it leaves ")
        + (candidate.linkedFrom.size() == 1 ? QStringLiteral("that link") : QStringLiteral("them"))
        + QStringLiteral(" pointing nowhere until the move is undone.");
}

std::optional<QString> OrganizeModel::worktreeText(const OrganizeCandidate& candidate) const
{
    if (candidate.worktrees.isEmpty()) return std::nullopt;
    QStringList others;
    for (const QString& folder : candidate.worktrees)
        others.append(displayPath(folder));
    return candidate.name() + QStringLiteral(" shares its git repository with ") + joinedNames(others)
        + QStringLiteral(": after the move git's own \"git worktree repair\" mends the links between them, "
                         "and again on undo; where it can't, ")
        + candidate.name() + QStringLiteral(" goes back where it was.");
}

std::optional<QString> OrganizeModel::outsideRecordsText(const OrganizeCandidate& candidate) const
{
    if (candidate.outsideRecords.isEmpty()) return std::nullopt;
    QStringList records;
    bool running = false;
    for (const OutsideRecord& record : candidate.outsideRecords) {
        records.append(displayPath(record.file) + QStringLiteral(" (") + record.kind + u')');
        // One record in use is enough to add the sentence about halting the machine, whatever the
        // later records say.
        running = running || record.inUse;
    }
    const bool one = records.size() == 1;
    return joinedNames(records) + (one ? QStringLiteral(" names ") : QStringLiteral(" name "))
        + candidate.name() + QStringLiteral(" by its path: after the move ")
        + (one ? QStringLiteral("it still names ") : QStringLiteral("they still name "))
        + displayPath(candidate.path) + u'.'
        + (running ? QStringLiteral(" A Vagrant machine runs from ") + candidate.name()
                    + QStringLiteral(": halt it (vagrant halt) before the move.")
                   : QString());
}

std::optional<QString> OrganizeModel::workspaceText(const OrganizeCandidate& candidate) const
{
    if (candidate.workspaceTool.isEmpty()) return std::nullopt;
    return candidate.name() + QStringLiteral(" is a ") + candidate.workspaceTool
        + QStringLiteral(" workspace: its repositories name each other by their places in it, so they move "
                         "together, never apart.");
}

std::optional<QString> OrganizeModel::environmentsText(const OrganizeCandidate& candidate) const
{
    if (candidate.environments.isEmpty()) return std::nullopt;
    QStringList names;
    for (const QString& environment : candidate.environments)
        names.append(environmentName(environment, candidate.path, *this));
    const bool one = names.size() == 1;
    return (one ? QStringLiteral("The environment ") : QStringLiteral("The environments "))
        + joinedNames(names) + QStringLiteral(" of ") + candidate.name()
        + (one ? QStringLiteral(" holds absolute paths, so the move breaks it: recreate it after the move.")
               : QStringLiteral(
                   " hold absolute paths, so the move breaks them: recreate them after the move."));
}

// Looks the path up as given, without normalizing it. The value pairs the folder the project came
// from with its environments, which are named relative to that former folder, since that is the
// one their paths are compared with.
std::optional<QString> OrganizeModel::movedEnvironmentsText(const QString& path) const
{
    const auto broken = m_brokenEnvironments.constFind(path);
    if (broken == m_brokenEnvironments.cend()) return std::nullopt;
    const auto& [source, environments] = *broken;
    QStringList names;
    for (const QString& environment : environments)
        names.append(environmentName(environment, source, *this));
    const bool one = names.size() == 1;
    return (one ? QStringLiteral("Recreate the environment ") : QStringLiteral("Recreate the environments "))
        + joinedNames(names)
        + (one ? QStringLiteral(": it was made for ") : QStringLiteral(": they were made for "))
        + displayPath(source) + QStringLiteral(" and stopped working with the move.");
}

QString OrganizeModel::failureLine(const QString& path, const QString& message) const
{
    return displayPath(path) + QStringLiteral(": ") + message;
}

QString OrganizeModel::heldBackLine(const OrganizeExecutor::HeldBack& held) const
{
    const QString name = OrganizePaths::lastComponent(held.source);
    QString line;
    // Three outcomes are told apart: only the history was to be reversed, the folder is back but
    // its history is not, or the folder itself stayed. folderBack counts only when a folder had
    // moved, so the order of these tests matters.
    if (!held.movedFolder)
        line = QStringLiteral("The agent history of ") + name + QStringLiteral(" still points to ")
            + displayPath(held.destination);
    else if (held.folderBack)
        line = name + QStringLiteral(" is back at ") + displayPath(held.source)
            + QStringLiteral(", but its agent history still points to ") + displayPath(held.destination);
    else
        line = name + QStringLiteral(" was not put back");
    QString reason = held.why.reason;
    // The sentence adds its own full stop, so any at the end of the reason go first: "disk full."
    // gives "disk full. Undo again to finish it." and not two stops in a row.
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return line + QStringLiteral(": ") + reason
        + (held.why.peerAtWork ? QStringLiteral(". Undo again when it has finished.")
                               : QStringLiteral(". Undo again to finish it."));
}

QString OrganizeModel::journalFailure(const QString& message) const
{
    return failureLine(m_journal.url,
        QStringLiteral("the journal could not be saved, so this run can't be "
                       "undone after the app quits: ")
            + message);
}

// Being a set, it holds a folder once even when the destination is itself the home or one of the
// standard folders.
QSet<QString> OrganizeModel::protectedFolders() const
{
    QSet<QString> folders { m_home, m_destinationRoot };
    for (const QString& name : OrganizeCandidates::standardFolders())
        folders.insert(m_home + u'/' + name);
    return folders;
}

// ---- Texts ------------------------------------------------------------------------------------------

QString OrganizeModel::reason(const OrganizeStatus& status)
{
    return std::visit(
        [](const auto& value) -> QString {
            using T = std::decay_t<decltype(value)>;
            // The type is decayed first, because value is a const reference and would match none
            // of these comparisons. The last branch takes each type not named above it, so a
            // status added to the variant reads as "it no longer exists" until it gets a branch of
            // its own.
            if constexpr (std::is_same_v<T, OrganizeStatus::Busy>)
                return value.who + QStringLiteral(" is running inside it");
            else if constexpr (std::is_same_v<T, OrganizeStatus::UsedByShell>)
                return QStringLiteral("~/") + value.profile
                    + QStringLiteral(" points into it; moving it would break your terminal setup");
            else if constexpr (std::is_same_v<T, OrganizeStatus::Ready>)
                return QStringLiteral("ready");
            else if constexpr (std::is_same_v<T, OrganizeStatus::AlreadyOrganized>)
                return QStringLiteral("it is already in the destination");
            else if constexpr (std::is_same_v<T, OrganizeStatus::DestinationTaken>)
                return QStringLiteral("a folder with that name already exists at the destination");
            else if constexpr (std::is_same_v<T, OrganizeStatus::DuplicateDestination>)
                return QStringLiteral("another project goes to the same place");
            else if constexpr (std::is_same_v<T, OrganizeStatus::OtherDisk>)
                return QStringLiteral("it is on another disk, use Archive instead");
            else
                return QStringLiteral("it no longer exists");
        },
        status.value);
}

QString OrganizeModel::relinkSummary(const RelinkReport& report)
{
    QStringList parts;
    // History folders and desktop sessions share one phrase without a number, so their sum only
    // decides whether it appears.
    if (report.claudeHistoryFolders + report.claudeDesktopSessions > 0)
        parts << QStringLiteral("Claude Code history followed");
    if (report.claudeProjectSettings > 0) parts << QStringLiteral("project settings copied");
    if (report.codexThreads > 0)
        parts << QString::number(report.codexThreads) + QStringLiteral(" Codex ")
                + QLatin1String(report.codexThreads == 1 ? "thread" : "threads")
                + QStringLiteral(" followed");
    if (parts.isEmpty()) return QStringLiteral("No agent history to update");
    QString summary = parts.join(QStringLiteral(", "));
    // Settings copied on their own would start the sentence in lower case. The index is valid
    // because parts is not empty here, and a summary that starts with a digit is unchanged.
    summary[0] = summary[0].toUpper();
    return summary;
}

// Each count adds its phrase only when above zero. undoToast(1, 0, 0, 0) gives "Undone: 1 project
// is back where it was.", and four zeros give "Undone: nothing could be reversed."
QString OrganizeModel::undoToast(
    qsizetype moved, qsizetype relinked, qsizetype historyHeld, qsizetype foldersHeld)
{
    QStringList parts;
    if (moved > 0)
        parts << QString::number(moved) + QLatin1String(moved == 1 ? " project is" : " projects are")
                + QStringLiteral(" back where ") + QLatin1String(moved == 1 ? "it was" : "they were");
    if (relinked > 0)
        parts << QStringLiteral("history for ") + vellumtide::Plural::counted(relinked, "project", "projects")
                + QStringLiteral(" points to the old location again");
    if (historyHeld > 0)
        parts << QStringLiteral("history for ")
                + vellumtide::Plural::counted(historyHeld, "project", "projects")
                + QStringLiteral(" still points to the new location");
    if (foldersHeld > 0)
        parts << vellumtide::Plural::counted(foldersHeld, "project", "projects")
                + QLatin1String(foldersHeld == 1 ? " was" : " were") + QStringLiteral(" not put back");
    return QStringLiteral("Undone: ")
        + (parts.isEmpty() ? QStringLiteral("nothing could be reversed") : parts.join(QStringLiteral(", ")))
        + u'.';
}

QString OrganizeModel::interruptedNotice(const OrganizeExecutor::Interruption& interruption)
{
    const qsizetype moved = interruption.moved;
    // Undo is offered only if something moved. With five planned and two moved the notice ends "2
    // moved; Undo puts them back."
    return QStringLiteral("Mossgate Dadov was stopped while moving ")
        + vellumtide::Plural::counted(interruption.planned, "project", "projects") + QStringLiteral(". ")
        + (moved == 0 ? QStringLiteral("None moved.")
                      : QString::number(moved) + QStringLiteral(" moved; Undo puts ")
                    + QLatin1String(moved == 1 ? "it" : "them") + QStringLiteral(" back."));
}

QString OrganizeModel::runToast(qsizetype moves, const RelinkReport& report)
{
    // relinkSummary() returns its text without a full stop, so it is added here.
    return QStringLiteral("Moved ") + vellumtide::Plural::counted(moves, "project", "projects")
        + QStringLiteral(". ") + relinkSummary(report) + u'.';
}

} // namespace mossgate
