#include "scan/GlobalCacheClearing.h"

#include "trash/TrashTexts.h"

#include <QDir>
#include <QFileInfo>

namespace vellumtide::GlobalCacheClearing {

namespace {

bool liesInside(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

// The link named through its folder's real path, its own name kept.
QString linkThroughRealFolder(const QString& url)
{
    const QFileInfo link(url);
    const QString folder = QFileInfo(link.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + u'/' + link.fileName();
}

// The Trash service's refusal of a cache, or of something in a linked cache's folder, in a cache's words.
TrashOutcome inCacheWords(TrashOutcome outcome, const QString& cacheURL, const QString& location)
{
    for (TrashFailure& failure : outcome.failures) {
        if (failure.message != TrashTexts::refused()) continue;
        failure.message = failure.url == cacheURL ? outsideHome(location) : leadsOutsideTheCache();
    }
    return outcome;
}

// Empties the folder a linked cache leads to, leaving the link and the folder.
TrashOutcome clearLinked(
    const GlobalCacheEntry& cache, const QString& realHome, const TrashService::Steps& steps)
{
    const auto refused = [&cache](const QString& message) {
        return TrashOutcome { {}, { { cache.url, message } } };
    };
    const QString target = QFileInfo(cache.url).canonicalFilePath();
    if (target.isEmpty()) return refused(TrashTexts::gone());
    // A link swapped or turned elsewhere since the listing names another folder than the one measured
    // and confirmed.
    if (FileIdentity::of(cache.url) != cache.identity || target != cache.linkTarget)
        return refused(TrashTexts::changedSinceScan());
    // Emptying a folder that holds the link (the home itself, or a folder above the cache) would take the
    // link and everything beside it.
    const QString link = linkThroughRealFolder(cache.url);
    if (link.isEmpty() || liesInside(link, target)) return refused(holdsItsLink(target));
    if (!liesInside(target, realHome)) return refused(outsideHome(target));

    QList<TrashService::Item> contents;
    const QDir folder(target);
    for (const QString& name :
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        contents.append(TrashService::itemAt(folder.filePath(name)));
    TrashOutcome outcome = inCacheWords(TrashService::trash(contents, target, {}, steps), {}, target);
    if (outcome.failures.isEmpty())
        outcome.trashed = QStringList { cache.url };
    else
        outcome.trashed.clear();
    return outcome;
}

} // namespace

TrashOutcome clear(
    const QList<GlobalCacheEntry>& caches, const QString& home, const TrashService::Steps& steps)
{
    const QString realHome = QFileInfo(home).canonicalFilePath();
    TrashOutcome outcome;
    for (const GlobalCacheEntry& cache : caches) {
        const QString location = QFileInfo(cache.url).canonicalFilePath();
        const TrashOutcome cleared = cache.linkTarget
            ? clearLinked(cache, realHome, steps)
            : inCacheWords(TrashService::trash({ { cache.url, cache.identity } }, home, {}, steps), cache.url,
                location.isEmpty() ? cache.url : location);
        outcome.trashed += cleared.trashed;
        outcome.failures += cleared.failures;
    }
    return outcome;
}

QString outsideHome(const QString& location)
{
    return QStringLiteral("Not cleared: this cache lies in %1, outside your home folder. Clear it there.")
        .arg(location);
}

QString holdsItsLink(const QString& location)
{
    return QStringLiteral(
        "Not cleared: the cache leads to %1, which holds the cache's own link. Clear it there.")
        .arg(location);
}

QString leadsOutsideTheCache()
{
    return QStringLiteral("Not moved: it leads outside the cache's folder");
}

} // namespace vellumtide::GlobalCacheClearing
