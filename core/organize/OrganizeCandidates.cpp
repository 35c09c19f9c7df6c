/*
 * Turns found folders and folders picked by hand into a sorted list of what could move into a
 * projects folder. In gather, projectRoot lifts each found path to the folder that would move as
 * one, Filter refuses protected or claimed roots, and outermost drops roots that lie in other
 * roots. Only the survivors are then described, with their remote, leading agent, links,
 * worktrees, environments and outside records. Paths are normalised before they are compared or
 * used as keys, so one folder spelled two ways counts once.
 */
#include "organize/OrganizeCandidates.h"

#include "agents/AgentHistoryIndex.h"
#include "base/NormalizedPath.h"
#include "base/PathContainment.h"
#include "base/PlatformWords.h"
#include "organize/OrganizePaths.h"
#include "organize/OutsideRecords.h"
#include "organize/ProjectEnvironments.h"
#include "organize/WorktreeLinks.h"
#include "scan/DirectoryReader.h"
#include "scan/HomeLinks.h"
#include "scan/ProjectDetector.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <algorithm>
#include <sys/stat.h>

namespace vellumtide::OrganizeCandidates {

namespace {

using OrganizePaths::entryExists;
using OrganizePaths::hasHiddenComponent;
using OrganizePaths::lastComponent;
using OrganizePaths::parentOf;

// Bounds for projectRoot's last resort: a folder with 9 visible entries is no workspace even if
// two of them are projects, nor is one with 4 projects among 5 entries.
constexpr int mostVisibleEntriesOfWorkspace = 8;
constexpr int mostProjectsOfWorkspace = 3;

bool isFolder(const QString& path)
{
    // stat follows links, so a link to a folder counts as a folder; a path that can't be examined
    // does not.
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QSet<QString> namesOrNone(const QString& folder)
{
    // An unreadable folder looks empty here, so callers see no marker in it. Use entryNames where
    // the difference matters.
    return entryNames(folder).value_or(QSet<QString>());
}

bool holdsMarker(const QString& folder)
{
    return ProjectDetector::holdsMarker(namesOrNone(folder));
}

QStringList visibleNames(const QSet<QString>& names)
{
    // The order is that of the set and so arbitrary; callers may count or test these names but not
    // rely on their order.
    QStringList visible;
    for (const QString& name : names)
        if (!name.startsWith(u'.')) visible.append(name);
    return visible;
}

// The index's sessions grouped by folder, each folder in the form the index's queries compare. Asking the
// whole index about every candidate would put each of its sessions through that form once per candidate
// (tens of seconds for a thousand candidates and twenty thousand sessions); a narrowed index answers the
// same questions from the few sessions that can match.
class SessionsByFolder {
public:
    // Keeps a reference to the index, which must outlive this object and keep its sessions in
    // place, since only their positions are stored.
    explicit SessionsByFolder(const AgentHistoryIndex& index)
        : m_index(index)
    {
        for (qsizetype position = 0; position < index.sessions.size(); ++position)
            m_positions[comparable(index.sessions[position].cwd)].append(position);
    }

    // The index with only the sessions in or below `folder`, in index order, and every workspace.
    AgentHistoryIndex under(const QString& folder) const
    {
        const QString root = comparable(folder);
        QList<qsizetype> picked;
        // Goes through the distinct folders, not the sessions: a thousand sessions run in one
        // folder cost one comparison.
        for (auto it = m_positions.begin(); it != m_positions.end(); ++it)
            if (PathContainment::isOrLiesIn(it.key(), root)) picked.append(it.value());
        // The hash gives its folders in no fixed order; sorting the positions restores the index's
        // own order.
        std::sort(picked.begin(), picked.end());
        AgentHistoryIndex narrowed { {}, m_index.workspaces };
        for (const qsizetype position : picked)
            narrowed.sessions.append(m_index.sessions[position]);
        return narrowed;
    }

private:
    static QString comparable(const QString& path)
    {
        // An accented letter can be stored as one code point or as a letter plus an accent.
        // Composing them makes both spellings the same key.
        return normalizedPath(path).normalized(QString::NormalizationForm_C);
    }

    const AgentHistoryIndex& m_index;
    QHash<QString, QList<qsizetype>> m_positions;
};

// The rules a found root and a hand-added folder both pass.
struct Filter {
    const HomeMap& map;
    QString home;
    QSet<QString> protectedFolders;
    QStringList tools;
    QStringList excluded;

    Filter(const Sources& sources, const HomeMap& homeMap)
        : map(homeMap)
        , home(normalizedPath(homeMap.home()))
    {
        // Only the standard folders themselves are protected, by exact path: ~/Documents is
        // refused here, while ~/Documents/app passes this test.
        for (const QString& name : standardFolders())
            protectedFolders.insert(home + u'/' + name);
        for (const QString& path : sources.excluded) {
            excluded.append(normalizedPath(path));
            protectedFolders.insert(excluded.last());
        }
        protectedFolders.insert(home);
        for (const QString& tool : sources.toolFolders)
            tools.append(normalizedPath(tool));
    }

    bool admits(const QString& root) const
    {
        if (protectedFolders.contains(root) || hasHiddenComponent(root, home)) return false;
        for (const QString& tool : tools)
            if (PathContainment::isOrLiesIn(root, tool)) return false;
        // A folder that holds an excluded one is refused too, as moving it would carry the
        // excluded folder along. The excluded folder itself is already among the protected ones.
        for (const QString& path : excluded)
            if (PathContainment::liesIn(path, root)) return false;
        return !claimedElsewhere(map, root);
    }
};

// "is a standard macOS folder" names the system only where the folders are that system's own.
QString standardFolderWords()
{
    if (PlatformWords::thisPlatform != PlatformWords::Platform::macOS)
        return QStringLiteral(" is a standard folder");
    return QStringLiteral(" is a standard ") + PlatformWords::operatingSystem() + QStringLiteral(" folder");
}

// The chosen projects folder `path` lies in; the home and the folders above it hold everything, so they
// count as none.
std::optional<QString> chosenFolderHolding(
    const QString& path, const QStringList& folders, const QString& home)
{
    for (const QString& given : folders) {
        const QString folder = normalizedPath(given);
        if (PathContainment::isOrLiesIn(home, folder)) continue;
        if (PathContainment::liesIn(path, folder)) return folder;
    }
    return std::nullopt;
}

// How many of `candidates` each folder between them and the home holds.
QHash<QString, int> candidatesHeld(const QStringList& candidates, const QString& home)
{
    QHash<QString, int> held;
    // With candidates ~/code/a and ~/code/x/b, ~/code counts 2 and ~/code/x counts 1. The climb
    // stops at the home, which gets no count.
    for (const QString& path : candidates)
        for (QString folder = parentOf(path); PathContainment::liesIn(folder, home);
             folder = parentOf(folder))
            ++held[folder];
    return held;
}

// The folder a user keeps several candidates in, where `path` lies: the nearest above it, below the home,
// that is no user folder and holds another candidate as well (`held`, from candidatesHeld).
std::optional<QString> folderOfProjects(
    const QString& path, const QHash<QString, int>& held, const QString& home, const HomeMap& map)
{
    for (QString folder = parentOf(path); PathContainment::liesIn(folder, home); folder = parentOf(folder)) {
        // The candidate itself accounts for one, so a count of 2 is the least that shows a
        // neighbour.
        if (held.value(folder) < 2) continue;
        const HomeMap::Whose whose = map.whose(folder);
        // Only the root of a user folder is passed over, and the climb goes on above it; a folder
        // deeper inside a user folder can still be the answer.
        if (whose.kind != HomeMap::Kind::userFolder || whose.root != folder) return folder;
    }
    return std::nullopt;
}

QStringList outermost(QStringList paths)
{
    // A folder's path is shorter than that of anything inside it, so by the time a path is tested,
    // a folder holding it has already been kept. Of ~/a/b and ~/a, ~/a comes first and ~/a/b is
    // dropped.
    std::stable_sort(
        paths.begin(), paths.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
    QStringList kept;
    for (const QString& path : paths)
        if (std::none_of(kept.begin(), kept.end(),
                [&path](const QString& outer) { return PathContainment::liesIn(path, outer); }))
            kept.append(path);
    return kept;
}

} // namespace

const QStringList& standardFolders()
{
    // Names directly below the home, built once on first use. Filter turns them into full paths,
    // while validateManualPick compares them with the path relative to the home.
    static const QStringList names = [] {
        QStringList list { QStringLiteral("Applications"), QStringLiteral("Desktop"),
            QStringLiteral("Documents"), QStringLiteral("Downloads"), QStringLiteral("Library"),
            QStringLiteral("Movies"), QStringLiteral("Music"), QStringLiteral("Pictures"),
            QStringLiteral("Public") };
        if (PlatformWords::thisPlatform == PlatformWords::Platform::freedesktop)
            list << QStringLiteral("Templates") << QStringLiteral("Videos");
        return list;
    }();
    return names;
}

const QSet<QString>& agentFiles()
{
    static const QSet<QString> names { QStringLiteral(".claude"), QStringLiteral("CLAUDE.md"),
        QStringLiteral("AGENTS.md") };
    return names;
}

std::optional<QSet<QString>> entryNames(const QString& folder)
{
    DirectoryReader reader = DirectoryReader::open(folder);
    const std::vector<QByteArray> raws = reader.rawNames();
    // Tells "could not be listed" (nothing) from "holds no entries" (an empty set). A listing that
    // failed partway counts as the former, and names that can't be decoded are left out.
    if (!reader.isOpen() || reader.listingError() != 0) return std::nullopt;
    QSet<QString> names;
    for (const QByteArray& raw : raws)
        if (const auto name = decodeFileName(raw)) names.insert(*name);
    return names;
}

bool isProject(const HomeMap& map, const QString& folder, const QSet<QString>& names)
{
    // The names spare the map a listing of every folder that holds no marker.
    if (ProjectDetector::holdsMarker(names)) return map.isProject(folder);
    // Without a marker, an agent file is enough, unless a visible child holds a marker: a
    // CLAUDE.md above two repositories describes the group, and projectRoot may then take the
    // folder as a workspace. The children are listed only when an agent file is present.
    if (!names.intersects(agentFiles())) return false;
    for (const QString& name : visibleNames(names))
        if (holdsMarker(folder + u'/' + name)) return false;
    return true;
}

std::optional<QString> claimedElsewhere(const HomeMap& map, const QString& folder)
{
    // The root is compared with whose.root for equality below, so a trailing slash or a "." part
    // has to go first.
    const QString root = QDir::cleanPath(folder);
    // Moving a folder moves what it holds: a repository holding the user's music goes nowhere.
    if (std::optional<QString> taken = map.takenBy(root)) return taken;
    const HomeMap::Whose whose = map.whose(root);
    switch (whose.kind) {
    case HomeMap::Kind::nobody:
    case HomeMap::Kind::project:
    case HomeMap::Kind::userFolder:
    case HomeMap::Kind::projectsFolder:
        break;
    case HomeMap::Kind::outsideHome:
        return QStringLiteral("it is outside your home folder");
    // Any kind not named above counts as a claim, so a kind added to HomeMap blocks the move until
    // it is listed here.
    default:
        return (whose.root == root ? QStringLiteral("it is ") : QStringLiteral("it lies in ")) + whose.words;
    }
    // A store or a copy inside goes with it too.
    for (const QString& place : map.neverProjects())
        if (PathContainment::liesIn(place, root)) return QStringLiteral("it holds ") + map.whose(place).words;
    return std::nullopt;
}

std::optional<QString> workspaceTool(const QString& folder)
{
    if (isFolder(folder + QStringLiteral("/.west"))) return QStringLiteral("west");
    if (isFolder(folder + QStringLiteral("/.repo"))) return QStringLiteral("repo");
    if (entryExists(folder + QStringLiteral("/.gclient"))) return QStringLiteral("gclient");
    return std::nullopt;
}

std::optional<Root> workspaceOf(const QString& path, const QString& home)
{
    std::optional<Root> workspace;
    // Climbs on after a match and overwrites it, so the outermost workspace wins: with ~/w/.repo
    // and ~/w/x/.west, a path in ~/w/x gives ~/w.
    for (QString folder = path; PathContainment::liesIn(folder, home); folder = parentOf(folder))
        if (const std::optional<QString> tool = workspaceTool(folder))
            workspace = Root { folder, true, *tool };
    return workspace;
}

std::optional<Root> projectRoot(const QString& path, const HomeMap& map)
{
    if (!isFolder(path)) return std::nullopt;
    // The order of the tests decides. A tool's workspace comes before the ".git" search, which
    // would otherwise pick out a single repository of it.
    if (std::optional<Root> workspace = workspaceOf(path, map.home())) return workspace;
    // The nearest ".git" at or above the path wins, whether a folder or the file of a linked
    // worktree or submodule.
    for (QString folder = path; PathContainment::liesIn(folder, map.home()); folder = parentOf(folder))
        if (entryExists(folder + QStringLiteral("/.git"))) return Root { folder, false };
    const QSet<QString> names = namesOrNone(path);
    if (isProject(map, path, names)) return Root { path, false };
    const QStringList visible = visibleNames(names);
    if (visible.size() > mostVisibleEntriesOfWorkspace) return std::nullopt;
    const auto projects = std::count_if(visible.begin(), visible.end(),
        [&path](const QString& name) { return holdsMarker(path + u'/' + name); });
    // None means there is nothing here to move as a project; too many means the folder is a
    // collection whose projects should be found one by one.
    if (projects < 1 || projects > mostProjectsOfWorkspace) return std::nullopt;
    return Root { path, true };
}

std::optional<QString> gitRemote(const QString& folder)
{
    // In a linked worktree ".git" is a file, so this open fails and no remote is given.
    QFile file(folder + QStringLiteral("/.git/config"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError()) return std::nullopt;
    bool inOrigin = false;
    for (const QString& rawLine : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[')) {
            // Each section header sets this anew, so a url under another remote is not taken for
            // origin's.
            inOrigin = line == QLatin1String("[remote \"origin\"]");
        } else if (inOrigin && line.startsWith(QLatin1String("url"))) {
            const qsizetype equals = line.indexOf(u'=');
            // After trimming, "url =" ends in its equals sign and has no value; the search goes on
            // to later lines. The first value that isn't blank is returned.
            if (equals <= 0 || equals == line.size() - 1) continue;
            const QString value = line.mid(equals + 1).trimmed();
            if (!value.isEmpty()) return value;
        }
    }
    return std::nullopt;
}

std::optional<AgentKind> leadingAgent(const QString& folder, const AgentHistoryIndex& index)
{
    // Among equal dates the agent of the lowest kind leads, never whichever record was read first.
    const auto leads = [](const auto& a, const auto& b, const auto& dateOf) {
        // A missing date becomes an invalid one, which sorts before valid dates, so an undated
        // record leads only when no dated one competes.
        const QDateTime first = dateOf(a).value_or(QDateTime());
        const QDateTime second = dateOf(b).value_or(QDateTime());
        return first != second ? first > second : a.agent < b.agent;
    };
    // Sessions settle the question whenever there are any; workspaces are only asked when there
    // are none, even if one was used more recently.
    const QList<AgentSession> sessions = index.sessionsUnder(folder);
    if (!sessions.isEmpty())
        return std::min_element(sessions.begin(), sessions.end(),
            [&leads](const AgentSession& a, const AgentSession& b) {
                return leads(a, b, [](const AgentSession& session) { return session.updatedAt; });
            })
            ->agent;
    const QList<AgentWorkspace> workspaces = index.workspacesAt(folder);
    if (workspaces.isEmpty()) return std::nullopt;
    return std::min_element(workspaces.begin(), workspaces.end(),
        [&leads](const AgentWorkspace& a, const AgentWorkspace& b) {
            return leads(a, b, [](const AgentWorkspace& workspace) { return workspace.lastUsedAt; });
        })
        ->agent;
}

QList<OrganizeCandidate> gather(const Sources& sources, const AgentHistoryIndex& index, const HomeMap& map)
{
    const Filter filter(sources, map);
    QHash<QString, bool> roots;
    QHash<QString, QString> workspaceTools;
    QSet<QString> found;
    for (const QString& path : sources.found)
        found.insert(normalizedPath(path));
    for (const QString& path : found) {
        if (!PathContainment::liesIn(path, filter.home) || hasHiddenComponent(path, filter.home)) continue;
        const auto root = projectRoot(path, map);
        if (!root || !filter.admits(root->path)) continue;
        // Several found paths can lead to one root, and the set gives them in no fixed order.
        // Joining the flags with "or" makes the result the same for each order.
        roots[root->path] = roots.value(root->path, false) || root->isWorkspace;
        if (!root->tool.isEmpty()) workspaceTools.insert(root->path, root->tool);
    }
    QSet<QString> manual;
    for (const QString& path : sources.manual) {
        // A folder added by hand is taken as it stands: it is not lifted to a root above it and
        // needs no marker, but it must exist and pass the same filter.
        const QString folder = normalizedPath(path);
        if (!PathContainment::liesIn(folder, filter.home) || !filter.admits(folder) || !isFolder(folder))
            continue;
        manual.insert(folder);
        // A root that is already known keeps its workspace flag.
        if (!roots.contains(folder)) roots.insert(folder, false);
    }
    // These lookups cover the whole home, so they are built once here and only queried for each
    // candidate.
    const SessionsByFolder sessions(index);
    const QList<HomeLinks::Link> links = HomeLinks::find(map);
    const QHash<QString, QStringList> namingEnvironments
        = ProjectEnvironments::byProject(filter.home, QProcessEnvironment::systemEnvironment());
    // Must come before the counting below: nested roots would otherwise raise the counts and make
    // a project look like a folder of projects. A hand-added folder inside another root is dropped
    // here as well.
    const QStringList kept = outermost(roots.keys());
    const QHash<QString, int> held = candidatesHeld(kept, filter.home);
    QList<OrganizeCandidate> candidates;
    for (const QString& path : kept) {
        const AgentHistoryIndex narrowed = sessions.under(path);
        const std::optional<WorktreeLinks::Group> worktrees = WorktreeLinks::of(path);
        std::optional<QString> keptIn = chosenFolderHolding(path, sources.projectsFolders, filter.home);
        // A projects folder the user chose takes precedence; one is worked out from the neighbours
        // only when none holds the path.
        if (!keptIn) keptIn = folderOfProjects(path, held, filter.home, map);
        // The values must follow the order of the fields in OrganizeCandidate.
        candidates.append({ path, roots.value(path), gitRemote(path), leadingAgent(path, narrowed),
            !narrowed.sessions.isEmpty(), manual.contains(path), HomeLinks::into(links, path),
            worktrees ? worktrees->others() : QStringList {},
            ProjectEnvironments::of(path, namingEnvironments), keptIn,
            OutsideRecords::naming(sources.outsideRecords, path), workspaceTools.value(path) });
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Being stable, the sort leaves candidates of the same name in the order outermost gave them,
    // shorter path first.
    std::stable_sort(candidates.begin(), candidates.end(),
        [&collator](const OrganizeCandidate& a, const OrganizeCandidate& b) {
            return collator.compare(a.name(), b.name()) < 0;
        });
    return candidates;
}

std::optional<QString> validateManualPick(
    const QString& picked, const QString& home, const QString& destination, const QStringList& toolFolders)
{
    const QString path = normalizedPath(picked);
    const QString normalizedHome = normalizedPath(home);
    const QString target = normalizedPath(destination);
    const QString name = lastComponent(path);
    // Gives the sentence to show for the first rule the pick breaks, or nothing when it passes.
    // The home is tested first, as the next test would report it as lying outside itself.
    if (path == normalizedHome)
        return QStringLiteral("Your home folder itself cannot be moved. Choose a project folder inside it.");
    if (!PathContainment::liesIn(path, normalizedHome))
        return QStringLiteral("Organize gathers projects from your home folder; ") + name
            + QStringLiteral(" is outside it.");
    // Cuts off the home and its slash: with home /h, /h/Music gives "Music" and is refused, while
    // /h/Music/app gives "Music/app" and matches no name. The test above ensures that the path
    // does start with the home.
    if (standardFolders().contains(path.mid(normalizedHome.size() + 1)))
        return name + standardFolderWords()
            + QStringLiteral(" and is never moved. Choose a project folder inside it.");
    if (hasHiddenComponent(path, normalizedHome))
        return name + QStringLiteral(" is inside a hidden folder, where apps keep their data.");
    if (PathContainment::isOrLiesIn(path, target))
        return name + QStringLiteral(" is already in the destination folder.");
    if (PathContainment::liesIn(target, path))
        return name + QStringLiteral(" contains the destination folder, so it cannot be moved into it.");
    for (const QString& tool : toolFolders) {
        const QString folder = normalizedPath(tool);
        // Covers the tool's folder and everything in it; a folder that merely contains a tool's
        // folder is not caught by this test.
        if (PathContainment::isOrLiesIn(path, folder))
            return QStringLiteral("Your shell profile uses ") + lastComponent(folder)
                + QStringLiteral("; moving anything in it could break your terminal.");
    }
    return std::nullopt;
}

} // namespace vellumtide::OrganizeCandidates
