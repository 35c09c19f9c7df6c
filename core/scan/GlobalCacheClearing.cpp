#include "scan/GlobalCacheClearing.h"

#include "base/PathContainment.h"
#include "scan/GlobalCacheCatalog.h"
#include "scan/SizeCalculator.h"
#include "trash/TrashTexts.h"

#include <QDir>

namespace vellumtide::GlobalCacheClearing {

namespace {

TrashOutcome refusedCache(const GlobalCacheEntry& cache, const QString& message)
{
    return TrashOutcome { {}, { { cache.url, message } } };
}

// Moves the tool's own entries of the cache's folder, one by one, each into the Trash of the disk it lies
// on; the folder, any link to it and every entry that stays are left where they are.
TrashOutcome clearOne(const GlobalCacheEntry& cache, const QString& home, const QProcessEnvironment& environment,
    const std::optional<QString>& projectsFolder, const TrashService::Steps& steps)
{
    const std::optional<QString> location = PathContainment::resolved(cache.url);
    if (!location) return refusedCache(cache, TrashTexts::gone());
    // A folder or link swapped or turned elsewhere since the listing names another folder than the one
    // measured and confirmed.
    if (FileIdentity::of(cache.url) != cache.identity || (cache.linkTarget && *location != *cache.linkTarget))
        return refusedCache(cache, TrashTexts::changedSinceScan());
    // What the folder holds now decides, not what it held when it was listed.
    const GlobalCacheCatalog::Examination examined
        = GlobalCacheCatalog::examine(cache, home, environment, projectsFolder);
    if (examined.leftAlone) return refusedCache(cache, *examined.leftAlone);

    // An entry listed as the tool's that the look now keeps (a repository made inside it since) stays, named:
    // the cache is not cleared whole, and what went is measured as it goes, since what is left grew.
    QList<TrashFailure> keptSinceListing;
    for (const GlobalCacheOwnership::Kept& kept : examined.sorting.kept)
        if (const QString path = *location + u'/' + kept.name; cache.ownEntries.contains(path))
            keptSinceListing.append({ path, TrashTexts::changedInside(kept.why) });
    QList<TrashService::Item> own;
    QHash<QString, Measurement> sizes;
    for (const GlobalCacheOwnership::OwnEntry& entry : examined.sorting.own) {
        own.append({ entry.path, entry.identity });
        if (!keptSinceListing.isEmpty()) sizes.insert(entry.path, SizeCalculator::measurement(entry.path));
    }
    TrashOutcome outcome = TrashService::trash(own, *location, {}, steps);
    for (TrashFailure& failure : outcome.failures)
        if (failure.message == TrashTexts::refused()) failure.message = leadsOutsideTheCache();
    outcome.failures += keptSinceListing;
    for (const QString& went : outcome.trashed)
        if (const auto size = sizes.constFind(went); size != sizes.cend())
            outcome.measured.insert(went, *size);
    if (outcome.failures.isEmpty()) outcome.trashed = QStringList { cache.url };
    return outcome;
}

} // namespace

TrashOutcome clear(const QList<GlobalCacheEntry>& caches, const QString& home,
    const std::optional<QString>& projectsFolder, const TrashService::Steps& steps,
    const QProcessEnvironment& environment)
{
    TrashOutcome outcome;
    for (const GlobalCacheEntry& cache : caches) {
        const TrashOutcome cleared
            = clearOne(cache, QDir::cleanPath(home), environment, projectsFolder, steps);
        outcome.trashed += cleared.trashed;
        outcome.failures += cleared.failures;
        outcome.measured.insert(cleared.measured);
    }
    return outcome;
}

QString leadsOutsideTheCache()
{
    return QStringLiteral("Not moved: it leads outside the cache's folder");
}

} // namespace vellumtide::GlobalCacheClearing
