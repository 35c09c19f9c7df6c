/*
 * Turns candidate folders into items by asking, in order, the artifact catalog, the layouts of
 * known build tools and git's ignore list; a candidate none of them places is dropped. The catalog
 * needs the names beside a candidate, so listings of parent folders are cached for the length of
 * one classify() call. Git's word lowers the confidence of medium-tier names, and a folder known
 * only as ignored gets a note made from its contents. Once all candidates are placed, nested items
 * are removed and the rest sorted by name.
 */
#include "scan/Classifier.h"

#include "scan/ArtifactCatalog.h"
#include "scan/ProjectDetector.h"
#include "scan/look/ModelWeights.h"
#include "scan/look/ToolLayout.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace vellumtide::Classifier {

namespace {

QString withoutTrailingSlash(QString path)
{
    // The size test keeps "/" itself from being chopped to an empty path.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString parentOf(const QString& path)
{
    // Slash at 0 means a child of the root, and -1 no slash at all; both give "/", so repeated
    // calls end there.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QSet<QString> entryNames(const QString& folder, const DirectoryOpener& opener)
{
    QSet<QString> names;
    DirectoryReader reader = DirectoryReader::open(folder, opener);
    const std::vector<QByteArray> raws = reader.rawNames();
    // Only the listing sets the error, so this test must follow rawNames(). A listing that broke
    // off is dropped whole rather than matched on part of its names.
    if (reader.listingError() != 0) return names;
    for (const QByteArray& raw : raws)
        if (const auto name = decodeFileName(raw)) names.insert(*name);
    return names;
}

// Lists each parent folder at most once per call.
class SiblingCache {
public:
    explicit SiblingCache(const DirectoryOpener& opener)
        : m_opener(opener)
    {
    }

    const QSet<QString>& siblings(const QString& parent)
    {
        // The result refers into the hash, and a later insertion may move it, so a caller must be
        // done with it before asking for another parent, as each round of classify()'s loop is.
        auto it = m_names.find(parent);
        if (it == m_names.end()) it = m_names.insert(parent, entryNames(parent, m_opener));
        return *it;
    }

private:
    // Held by reference, so the opener must outlive the cache.
    const DirectoryOpener& m_opener;
    QHash<QString, QSet<QString>> m_names;
};

// Why a medium-tier folder is not pre-selected by what git says of it; nothing when git ignores it in a
// repository, and the look through it (ItemLook) decides.
std::optional<QString> mediumTierCaution(const QString& name, bool ignored, bool trustIgnored)
{
    // Asked before `ignored`, so outside a repository this reason is given even for a path in the
    // ignored set.
    if (!trustIgnored) return QStringLiteral("not in a git repository: %1 may hold your own files").arg(name);
    if (!ignored) return QStringLiteral("git doesn't ignore it: %1 may hold sources").arg(name);
    return std::nullopt;
}

void sortByName(QList<CleanableItem>& items)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator treats "Build" and "build" as equal, so the sort has to be stable to leave them
    // in the order they came.
    std::stable_sort(items.begin(), items.end(), [&collator](const CleanableItem& a, const CleanableItem& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

// A folder inside another item goes with that one: as an item of its own it could be ticked alone, or
// moved to the Trash before the folder around it.
void dropNestedItems(QList<CleanableItem>& items)
{
    // Filled before anything is removed, so the outcome doesn't depend on the items' order: with
    // /p/a, /p/a/b and /p/a/b/c, only /p/a stays.
    QSet<QString> paths;
    for (const CleanableItem& item : std::as_const(items))
        paths.insert(withoutTrailingSlash(item.url));
    items.removeIf([&paths](const CleanableItem& item) {
        // Starts at the parent, so an item never matches itself, and compares whole paths, so
        // /p/build2 is not taken to lie in /p/build.
        for (QString folder = parentOf(withoutTrailingSlash(item.url)); folder != QLatin1String("/");
             folder = parentOf(folder))
            if (paths.contains(folder)) return true;
        return false;
    });
}

constexpr int namesInNote = 3;

} // namespace

QString contentsNote(const QString& path, const DirectoryOpener& opener)
{
    DirectoryReader reader = DirectoryReader::open(withoutTrailingSlash(path), opener);
    const std::vector<DirectoryEntry> entries = reader.entries();
    if (!reader.isOpen()) return QStringLiteral("could not be read");
    // A listing that failed before its first entry also yields none, so the error must be 0 before
    // the folder is called empty.
    if (entries.empty() && reader.listingError() == 0) return QStringLiteral("empty");
    QStringList names;
    for (const DirectoryEntry& entry : entries)
        if (const std::optional<QString> name = entry.name())
            names.append(entry.type == DirectoryEntry::Type::directory ? *name + QLatin1Char('/') : *name);
    names.sort(Qt::CaseInsensitive);
    // With five names the note lists three "and 2 more"; with two names this is -1 and nothing is
    // added.
    const qsizetype more = names.size() - namesInNote;
    QString note = QStringLiteral("holds ") + names.mid(0, namesInNote).join(QStringLiteral(", "));
    if (more > 0) note += QStringLiteral(" and %1 more").arg(more);
    const ModelWeights::Look look = ModelWeights::lookIn(path, opener);
    // Both tests matter: `kind` is optional and is dereferenced just below.
    if (look.finding != ModelWeights::Finding::usersFile || !look.kind) return note;
    const QString kind = ModelWeights::describe(*look.kind);
    // The folder's one file is said once.
    if (names == QStringList { look.file }) return note + QStringLiteral(", ") + kind;
    return note + QStringLiteral("; among them %1, %2").arg(look.file, kind);
}

QList<CleanableItem> classify(const QUuid& projectID, const QStringList& candidates,
    const QSet<QString>& ignoredPaths, bool trustIgnored, const DirectoryOpener& opener)
{
    SiblingCache cache(opener);
    QList<CleanableItem> items;
    for (const QString& candidate : candidates) {
        const QString path = withoutTrailingSlash(candidate);
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (ProjectDetector::isMarker(name)) continue; // ".git" is one of the markers
        const QSet<QString>& siblings = cache.siblings(parentOf(path));
        // Looked up without trailing slashes, while the item's url keeps the candidate as it was
        // given.
        const bool ignored = ignoredPaths.contains(path);
        // The catalog goes first, so a name it matches keeps the catalog's kind even if the folder
        // also has a build tool's layout.
        if (const auto match = ArtifactCatalog::match(name, siblings)) {
            CleanableItem item { QUuid::createUuid(), projectID, candidate, name, match->kind,
                CleanConfidence::safe, FileIdentity::of(path) };
            // Items start as safe, and only a medium-tier name can be lowered here; for a
            // high-tier one git is not consulted.
            if (match->tier == CatalogTier::medium) {
                if (std::optional<QString> why = mediumTierCaution(name, ignored, trustIgnored)) {
                    item.confidence = CleanConfidence::caution;
                    item.note = std::move(*why);
                }
            }
            items.append(std::move(item));
        } else if (ignored
            && (ToolLayout::isCMakeBuildOfProject(path, siblings)
                || ToolLayout::isCargoTargetOfProject(path, siblings))) {
            // A build under a name of its owner's; the look through it judges its files as its tool's.
            items.append({ QUuid::createUuid(), projectID, candidate, name, ArtifactKind::buildOutput,
                CleanConfidence::safe, FileIdentity::of(path) });
        } else if (ignored) {
            items.append({ QUuid::createUuid(), projectID, candidate, name, ArtifactKind::unknown,
                CleanConfidence::ignoredButUnknown, FileIdentity::of(path), contentsNote(path, opener) });
        }
    }
    dropNestedItems(items);
    sortByName(items);
    return items;
}

} // namespace vellumtide::Classifier
