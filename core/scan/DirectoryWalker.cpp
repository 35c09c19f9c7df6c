#include "scan/DirectoryWalker.h"

#include "base/PathContainment.h"
#include "git/CanonicalURL.h"
#include "scan/ArtifactCatalog.h"
#include "scan/BundleExtension.h"
#include "scan/HomeMap.h"
#include "scan/ProjectDetector.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace vellumtide {

namespace {

struct NamedEntry {
    DirectoryEntry entry;
    QString name;
};

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

const QString& gitName()
{
    static const QString name = QStringLiteral(".git");
    return name;
}

} // namespace

const QSet<QString>& DirectoryWalker::alwaysSkippedNames()
{
    static const QSet<QString> names { QStringLiteral("Library"), QStringLiteral(".Trash"),
        QStringLiteral(".local") };
    return names;
}

DirectoryWalker::DirectoryWalker(
    const QString& root, ScanOptions options, ScanEventSink onEvent, DirectoryOpener opener)
    : m_root(QDir::cleanPath(canonicalURL(root)))
    , m_options(std::move(options))
    , m_onEvent(std::move(onEvent))
    , m_opener(std::move(opener))
{
}

std::optional<DirectoryWalker::WalkResult> DirectoryWalker::run(std::stop_token stop)
{
    m_stop = std::move(stop);
    if (m_options.skippedPaths.contains(m_root)) {
        send(ScanEvents::Progress { m_root });
        return m_result;
    }
    // A root inside a user folder is the user's as much as the folder.
    const bool inUsersFolder = std::any_of(m_options.usersFolders.cbegin(), m_options.usersFolders.cend(),
        [this](const QString& folder) { return PathContainment::liesIn(m_root, folder); });
    m_mounts = WalkedMounts(m_root, m_options.mountAnswerSeconds);
    if (!walk(nullptr, {}, m_root, 0, std::nullopt, std::nullopt, inUsersFolder)) return std::nullopt;
    m_result.silentMounts = m_mounts.silent();
    return m_result;
}

bool DirectoryWalker::walk(const DirectoryReader* parent, const QByteArray& rawName, const QString& path,
    int depth, const std::optional<QUuid>& parentProjectID, const std::optional<QString>& gitRepoURL,
    bool inUsersFolder)
{
    if (m_stop.stop_requested()) return false;
    if (++m_visitedDirCount % 32 == 1) send(ScanEvents::Progress { path });

    DirectoryReader reader
        = parent ? parent->openChild(rawName, m_opener) : DirectoryReader::open(path, m_opener);
    std::vector<DirectoryEntry> entries = reader.entries();
    if (!reader.isOpen() || reader.listingError() != 0) return true;

    // Names that do not survive a round trip through text are left out: a path built from them
    // could later name a different folder.
    std::vector<NamedEntry> listed;
    QSet<QString> names;
    for (DirectoryEntry& entry : entries) {
        if (std::optional<QString> name = entry.name()) {
            names.insert(*name);
            listed.push_back({ std::move(entry), std::move(*name) });
        }
    }

    const bool neverProject = !m_options.neverProjects.isEmpty() && m_options.neverProjects.contains(path);
    // An environment or a Python installation is its tool's: one item of the project it lies in, or
    // nothing; what it holds (its interpreter, pip's own build folders, packages with markers) is none. One
    // made in a project, in a folder of the user's or in the folder scanned (`python -m venv .`) owns only
    // its own entries there, which are left out; the folder stays what it is. Whether the root itself lies
    // in an environment is the options' to say.
    const bool environment = HomeMap::isEnvironment(QStringList(names.begin(), names.end()));
    const bool sharedEnvironment
        = environment && (depth == 0 || neverProject || ProjectDetector::holdsMarker(names));
    if (environment && !sharedEnvironment) {
        if (parentProjectID) addCandidate(path, *parentProjectID);
        return true;
    }
    const QStringList markers = neverProject ? QStringList() : ProjectDetector::markers(names);
    const std::optional<QString> repo
        = names.contains(gitName()) && !neverProject ? std::optional(path) : gitRepoURL;
    const bool isProject = !markers.isEmpty();
    const std::optional<QUuid> owner
        = isProject ? record(path, markers, repo, parentProjectID) : parentProjectID;
    std::optional<QUuid> bareHolder;
    const bool usersOwn = inUsersFolder || m_options.usersFolders.contains(path);

    for (const NamedEntry& item : listed) {
        const QString& name = item.name;
        if (item.entry.type != DirectoryEntry::Type::directory || name == gitName()) continue;
        if (alwaysSkippedNames().contains(name) || ProjectDetector::isMarker(name)) continue;
        if (sharedEnvironment && HomeMap::environmentEntries().contains(name)) continue;
        // The root is canonical and no link is ever followed, so the built path is canonical too.
        const QString entryPath = childPath(path, name);
        if (!m_options.skippedPaths.isEmpty() && m_options.skippedPaths.contains(entryPath)) continue;
        if (!owner && shouldSkip(name, depth)) continue;
        if (!m_mounts.answers(entryPath, m_stop)) continue;

        const std::optional<CatalogMatch> match = ArtifactCatalog::match(name, names);
        if (isProject || (match && owner)) {
            addCandidate(entryPath, *owner);
            if (match) continue;
        } else if (match) {
            // The home holds node_modules after an install run in it, yet it is never a project; nor is a
            // folder the user keeps in Downloads or Documents.
            if (match->tier == CatalogTier::high && !neverProject && !usersOwn) {
                if (!bareHolder) bareHolder = record(path, {}, repo, std::nullopt);
                addCandidate(entryPath, *bareHolder);
            }
            continue;
        }

        if (!name.startsWith(QLatin1Char('.')) && depth < maxDepth) {
            if (!walk(&reader, item.entry.rawName, entryPath, depth + 1, owner, repo, usersOwn)) return false;
        }
    }
    return true;
}

QUuid DirectoryWalker::record(const QString& path, const QStringList& markers,
    const std::optional<QString>& gitRepoURL, const std::optional<QUuid>& parentProjectID)
{
    Project project { QUuid::createUuid(), lastComponent(path), path, markers, gitRepoURL, parentProjectID,
        FileIdentity::of(path) };
    m_result.projects.append(project);
    send(ScanEvents::ProjectDiscovered { std::move(project) });
    return m_result.projects.constLast().id;
}

void DirectoryWalker::addCandidate(const QString& path, const QUuid& projectID)
{
    m_result.candidatesByProject[projectID].insert(path);
}

bool DirectoryWalker::shouldSkip(const QString& name, int depth) const
{
    if (depth == 0 && m_options.skippedNamesAtRoot.contains(name)) return true;
    if (!m_options.skipsHiddenAndBundlesOutsideProjects) return false;
    return name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String(".localized"))
        || (name.contains(QLatin1Char('.')) && BundleExtension::isPackage(name));
}

void DirectoryWalker::send(const ScanEvent& event) const
{
    if (m_onEvent) m_onEvent(event);
}

} // namespace vellumtide
