#include "scan/Classifier.h"

#include "scan/ArtifactCatalog.h"
#include "scan/ModelWeights.h"
#include "scan/ProjectDetector.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace vellumtide::Classifier {

namespace {

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QSet<QString> entryNames(const QString& folder, const DirectoryOpener& opener)
{
    QSet<QString> names;
    DirectoryReader reader = DirectoryReader::open(folder, opener);
    const std::vector<QByteArray> raws = reader.rawNames();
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
        auto it = m_names.find(parent);
        if (it == m_names.end()) it = m_names.insert(parent, entryNames(parent, m_opener));
        return *it;
    }

private:
    const DirectoryOpener& m_opener;
    QHash<QString, QSet<QString>> m_names;
};

CleanConfidence confidenceOf(const CatalogMatch& match, bool trustedIgnored)
{
    if (match.tier == CatalogTier::medium && !trustedIgnored) return CleanConfidence::caution;
    return CleanConfidence::safe;
}

void sortByName(QList<CleanableItem>& items)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(items.begin(), items.end(), [&collator](const CleanableItem& a, const CleanableItem& b) {
        return collator.compare(a.name, b.name) < 0;
    });
}

} // namespace

QList<CleanableItem> classify(const QUuid& projectID, const QStringList& candidates,
    const QSet<QString>& ignoredPaths, bool trustIgnored, const DirectoryOpener& opener)
{
    SiblingCache cache(opener);
    QList<CleanableItem> items;
    for (const QString& candidate : candidates) {
        const QString path = withoutTrailingSlash(candidate);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString name = path.mid(slash + 1);
        if (ProjectDetector::isMarker(name)) continue; // ".git" is one of the markers
        const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
        const bool ignored = ignoredPaths.contains(path);
        const auto match = ArtifactCatalog::match(name, cache.siblings(parent));
        if (match) {
            CleanableItem item { QUuid::createUuid(), projectID, candidate, name, match->kind,
                confidenceOf(*match, ignored && trustIgnored), FileIdentity::of(path) };
            // Only a folder the project's own programs write to is looked through; a look reads a bounded
            // number of entries, and in doubt the folder is not pre-selected.
            if (item.confidence == CleanConfidence::safe && match->tier == CatalogTier::medium
                && ModelWeights::lookIn(path, opener) != ModelWeights::Finding::none) {
                item.confidence = CleanConfidence::caution;
                item.mayHoldModelWeights = true;
            }
            items.append(std::move(item));
        } else if (ignored)
            items.append({ QUuid::createUuid(), projectID, candidate, name, ArtifactKind::unknown,
                CleanConfidence::ignoredButUnknown, FileIdentity::of(path) });
    }
    sortByName(items);
    return items;
}

} // namespace vellumtide::Classifier
