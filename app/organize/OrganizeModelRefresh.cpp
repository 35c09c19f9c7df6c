#include "organize/OrganizeModel.h"

#include "organize/HomeProjectFinder.h"
#include "organize/OrganizeCandidates.h"
#include "organize/OrganizePaths.h"
#include "organize/OrganizePlanner.h"
#include "organize/OrphanFinder.h"
#include "organize/OutsideRecords.h"
#include "scan/HomeMap.h"
#include "scan/HomePlaces.h"
#include "scan/ScannedFolders.h"
#include "scan/ShellProfile.h"
#include "widgets/AsyncSteps.h"
#include "widgets/NextTurn.h"

#include "base/NormalizedPath.h"
#include "base/PathContainment.h"

#include <QDir>
#include <QPromise>
#include <QtConcurrent>

#include <algorithm>

namespace mossgate {

using namespace vellumtide;

struct OrganizeModel::Found {
    QList<OrganizeCandidate> candidates;
    QHash<QString, QString> claimedPicks; // folders added by hand that the map gives to someone else, and why
    QList<OrphanedHistory> orphans;
    ShellReferences shell;
    std::optional<ProcessLister::WorkingProcesses> processes;
    QStringList silentDrives; // mounted in the home, and did not answer
    QList<OutsideRecords::Unread> unreadRecords; // behind a drive that did not answer
};

namespace {

// What a refresh reads of the model, taken on the main thread.
struct Snapshot {
    QString destinationRoot;
    QStringList manualFolders;
    QString home;
    QStringList knownFolders; // the agents' folders, then the scanned projects, normalised
    QStringList scannedPaths; // as the scan gave them
    QStringList archivedPaths;
    AgentHistoryIndex index;
};

// Every name in `folder`, hidden ones included, joined to it; nothing when it can't be listed.
QStringList entriesIn(const QString& folder)
{
    QStringList paths;
    for (const QString& name :
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        paths << folder + u'/' + name;
    return paths;
}

template <typename Found>
Found findOnDisk(const Snapshot& snapshot,
    const std::function<std::optional<ProcessLister::WorkingProcesses>()>& workingProcesses)
{
    Found found;
    // Whose each folder is, as every remover sees it, with the projects folder the page gathers into.
    const QStringList scannedFolders = ScannedFolders::all();
    const HomeMap map = HomeMap::of(snapshot.home, QProcessEnvironment::systemEnvironment(),
        { snapshot.destinationRoot }, scannedFolders, HomePlaces::all());
    const QStringList destinationEntries = entriesIn(snapshot.destinationRoot);
    found.shell = ShellProfile::references(snapshot.home);
    const HomeProjectFinder::Walked walked
        = HomeProjectFinder::walk(map, QStringList { snapshot.destinationRoot } + found.shell.toolFolders);
    found.silentDrives = walked.silentMounts;
    // Nothing on a drive that did not answer is looked at: it would hold the refresh, and its thread, for
    // good.
    const auto onSilentDrive = [&walked](const QString& folder) {
        return std::any_of(walked.silentMounts.cbegin(), walked.silentMounts.cend(),
            [&folder](const QString& drive) { return PathContainment::isOrLiesIn(folder, drive); });
    };
    const auto answered = [&onSilentDrive](QStringList folders) {
        folders.removeIf(onSilentDrive);
        return folders;
    };
    const OutsideRecords::Read records
        = OutsideRecords::read(snapshot.home, QProcessEnvironment::systemEnvironment());
    found.unreadRecords = records.unread;
    found.candidates = OrganizeCandidates::gather(
        { answered(snapshot.knownFolders) + walked.projects, answered(snapshot.manualFolders),
            QStringList { snapshot.destinationRoot } + destinationEntries, found.shell.toolFolders,
            scannedFolders, records.namings },
        snapshot.index, map);
    for (const QString& folder : snapshot.manualFolders)
        if (const std::optional<QString> claimed = OrganizeCandidates::claimedElsewhere(map, folder))
            found.claimedPicks.insert(folder, *claimed);
    QStringList suggestFrom;
    for (const OrganizeCandidate& candidate : found.candidates)
        suggestFrom << candidate.path;
    suggestFrom += snapshot.scannedPaths;
    // A link in the projects folder (even one back to it, "cycle -> .") is never looked into.
    for (const QString& entry : destinationEntries)
        if (OrganizePaths::isRealFolder(entry)) suggestFrom += entriesIn(entry);
    QList<AgentSession> sessions = snapshot.index.sessions;
    sessions.removeIf([&onSilentDrive](const AgentSession& session) { return onSilentDrive(session.cwd); });
    found.orphans = OrphanFinder::find(sessions, answered(suggestFrom), map, snapshot.archivedPaths);
    found.processes = workingProcesses();
    return found;
}

} // namespace

QFuture<void> OrganizeModel::refresh()
{
    return refresh(false);
}

QFuture<void> OrganizeModel::refreshAgain()
{
    return refresh(true);
}

QFuture<void> OrganizeModel::refresh(bool mustFollow)
{
    if (!inputs) return AsyncSteps::done();
    if (!m_isRefreshing) return refreshWith(inputs());
    if (!mustFollow) return AsyncSteps::done();
    if (!m_followUp) {
        m_followUp = std::make_shared<QPromise<void>>();
        m_followUp->start();
    }
    return m_followUp->future();
}

QFuture<void> OrganizeModel::refreshWith(const Inputs& given)
{
    assign(m_isRefreshing, true);
    Snapshot snapshot { m_destinationRoot, m_manualFolders, m_home, {}, given.projectPaths,
        archivedPaths ? archivedPaths() : QStringList {}, given.index };
    const QSet<QString> agentFolders = given.index.normalizedPaths();
    snapshot.knownFolders = QStringList(agentFolders.cbegin(), agentFolders.cend());
    std::sort(snapshot.knownFolders.begin(), snapshot.knownFolders.end());
    for (const QString& path : given.projectPaths)
        snapshot.knownFolders << normalizedPath(path);
    // What a run moved stays listed where it went, with what it still needs there, while it can be undone.
    for (const OrganizeRun& run : m_runs)
        for (const MoveRecord& move : run.moves)
            if (move.movedFolder) snapshot.knownFolders << move.destination;
    const auto work = QtConcurrent::run(
        [snapshot, listing = m_workingProcesses] { return findOnDisk<Found>(snapshot, listing); });
    return applyOnNextTurn(work, this, [this, scanned = given.projectPaths](const Found& found) {
        applyFound(found, scanned);
        finishRefresh();
    });
}

void OrganizeModel::applyFound(const Found& found, const QStringList& scannedPaths)
{
    assign(m_candidates, found.candidates);
    m_claimedPicks = found.claimedPicks;
    assign(m_orphans, found.orphans);
    assign(m_shell, found.shell);
    assign(m_processes, found.processes);
    assign(m_silentDrives, found.silentDrives);
    assign(m_unreadRecords, found.unreadRecords);
    rebuildEntries();
    // A choice lasts while its entry is listed: one that leaves the list and comes back is new again.
    QHash<QString, bool> choices;
    for (const OrganizeEntry& entry : m_entries)
        if (const auto choice = m_userChoices.constFind(entry.candidate.path); choice != m_userChoices.cend())
            choices.insert(choice.key(), *choice);
    m_userChoices = choices;
    QSet<QString> selected;
    for (const OrganizeEntry& entry : readyEntries()) {
        const QString& path = entry.candidate.path;
        const auto choice = m_userChoices.constFind(path);
        if (choice != m_userChoices.cend()
                ? *choice
                : OrganizePlanner::isPreselected(entry.candidate, scannedPaths.contains(path)))
            selected.insert(path);
    }
    assign(m_selectedSources, selected);
}

void OrganizeModel::finishRefresh()
{
    assign(m_hasLoaded, true);
    assign(m_isRefreshing, false);
    const std::shared_ptr<QPromise<void>> followUp = std::exchange(m_followUp, nullptr);
    if (!followUp) return;
    AsyncSteps::whenEnded(refresh(true), this, [followUp] { followUp->finish(); });
}

QFuture<void> OrganizeModel::afterFilesystemChange()
{
    return AsyncSteps::sequence(this,
        { [this] { return onFilesystemChanged ? onFilesystemChanged() : AsyncSteps::done(); },
            [this] { return refreshAgain(); } });
}

QFuture<std::optional<QString>> OrganizeModel::addFolder(const QString& picked)
{
    const QString path = normalizedPath(picked);
    if (const auto refusal
        = OrganizeCandidates::validateManualPick(path, m_home, m_destinationRoot, m_shell.toolFolders))
        return QtFuture::makeReadyFuture(std::optional<QString>(refusal));
    if (!m_manualFolders.contains(path)) assign(m_manualFolders, m_manualFolders + QStringList { path });
    // Picked by hand: it takes the default of a folder picked so, whatever was chosen for it before.
    m_userChoices.remove(path);
    auto answer = std::make_shared<QPromise<std::optional<QString>>>();
    answer->start();
    // The folder must show up, so its refresh follows one under way rather than being dropped.
    AsyncSteps::whenEnded(refresh(true), this, [this, answer, path] {
        const QString name = OrganizePaths::lastComponent(path);
        std::optional<QString> sentence;
        const auto ready = readyEntries();
        const bool isReady = std::any_of(ready.cbegin(), ready.cend(),
            [&path](const OrganizeEntry& entry) { return entry.candidate.path == path; });
        const auto holder
            = std::find_if(m_entries.cbegin(), m_entries.cend(), [&path](const OrganizeEntry& entry) {
                  return PathContainment::liesIn(path, entry.candidate.path);
              });
        const auto listed = std::find_if(m_entries.cbegin(), m_entries.cend(),
            [&path](const OrganizeEntry& entry) { return entry.candidate.path == path; });
        if (isReady)
            sentence = std::nullopt;
        else if (holder != m_entries.cend())
            sentence = name + QStringLiteral(" is inside ") + holder->candidate.name()
                + QStringLiteral(", which is already listed and moves with everything in it.");
        else if (const auto claimed = m_claimedPicks.constFind(path); claimed != m_claimedPicks.cend()) {
            // Never gathered, so not kept either: the answer says why.
            QStringList kept = m_manualFolders;
            kept.removeAll(path);
            assign(m_manualFolders, kept);
            sentence = name + QStringLiteral(" can't be gathered: ") + *claimed + u'.';
        } else if (listed != m_entries.cend())
            sentence = name + QStringLiteral(" is listed but cannot move: ") + reason(listed->status) + u'.';
        answer->addResult(sentence);
        answer->finish();
    });
    return answer->future();
}

std::optional<QString> OrganizeModel::unreadRecordsText() const
{
    if (m_unreadRecords.isEmpty()) return std::nullopt;
    QStringList sentences;
    for (const OutsideRecords::Unread& record : m_unreadRecords)
        sentences << QStringLiteral(
            "%1 (%2) could not be read: the drive at %3 did not answer, so the projects "
            "it names are not marked.")
                         .arg(displayPath(record.file), record.kind, displayPath(record.drive));
    return sentences.join(u' ');
}

} // namespace mossgate
