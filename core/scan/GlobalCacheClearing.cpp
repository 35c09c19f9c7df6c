#include "scan/GlobalCacheClearing.h"

#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheOwnership.h"
#include "trash/TrashTexts.h"

#include <QDir>
#include <QFileInfo>

namespace vellumtide::GlobalCacheClearing {

namespace {

// The Trash service's refusal of a cache, or of something in a linked cache's folder, in a cache's words.
TrashOutcome inCacheWords(TrashOutcome outcome, const QString& cacheURL, const QString& location)
{
    for (TrashFailure& failure : outcome.failures) {
        if (failure.message != TrashTexts::refused()) continue;
        failure.message
            = failure.url == cacheURL ? GlobalCacheOwnership::outsideHome(location) : leadsOutsideTheCache();
    }
    return outcome;
}

TrashOutcome refusedCache(const GlobalCacheEntry& cache, const QString& message)
{
    return TrashOutcome { {}, { { cache.url, message } } };
}

// Empties the folder a linked cache leads to, leaving the link and the folder.
TrashOutcome clearLinked(const GlobalCacheEntry& cache, const QString& home,
    const std::optional<QString>& projectsFolder, const TrashService::Steps& steps)
{
    const QString target = QFileInfo(cache.url).canonicalFilePath();
    if (target.isEmpty()) return refusedCache(cache, TrashTexts::gone());
    // A link swapped or turned elsewhere since the listing names another folder than the one measured
    // and confirmed.
    if (FileIdentity::of(cache.url) != cache.identity || target != cache.linkTarget)
        return refusedCache(cache, TrashTexts::changedSinceScan());
    // What the folder holds now decides, not what it held when it was listed.
    if (const std::optional<QString> why = GlobalCacheCatalog::whyLeftAlone(cache, home, projectsFolder))
        return refusedCache(cache, *why);

    QList<TrashService::Item> contents;
    const QDir folder(target);
    for (const QString& name :
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        contents.append(TrashService::itemAt(folder.filePath(name)));
    TrashOutcome outcome = inCacheWords(TrashService::trash(contents, target, {}, steps), {}, target);
    if (outcome.failures.isEmpty()) outcome.trashed = QStringList { cache.url };
    return outcome;
}

} // namespace

TrashOutcome clear(const QList<GlobalCacheEntry>& caches, const QString& home,
    const std::optional<QString>& projectsFolder, const TrashService::Steps& steps)
{
    TrashOutcome outcome;
    for (const GlobalCacheEntry& cache : caches) {
        TrashOutcome cleared;
        if (cache.linkTarget) {
            cleared = clearLinked(cache, home, projectsFolder, steps);
        } else if (const std::optional<QString> why
            = GlobalCacheCatalog::whyLeftAlone(cache, home, projectsFolder)) {
            cleared = refusedCache(cache, *why);
        } else {
            const QString location = QFileInfo(cache.url).canonicalFilePath();
            cleared = inCacheWords(TrashService::trash({ { cache.url, cache.identity } }, home, {}, steps),
                cache.url, location.isEmpty() ? cache.url : location);
        }
        outcome.trashed += cleared.trashed;
        outcome.failures += cleared.failures;
    }
    return outcome;
}

QString leadsOutsideTheCache()
{
    return QStringLiteral("Not moved: it leads outside the cache's folder");
}

} // namespace vellumtide::GlobalCacheClearing
