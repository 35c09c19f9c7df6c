#include "cleanup/ScanSession.h"

#include "widgets/NextTurn.h"

#include "cleanup/ScanSessionPaths.h"
#include "services/ToastCenter.h"

#include "base/ByteCountFormatter.h"
#include "git/GitStatusReader.h"
#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/ProjectExaminer.h"
#include "scan/SizeCalculator.h"
#include "trash/TrashService.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QtConcurrent>

#include <algorithm>

namespace mossgate {

using namespace vellumtide;
using sessionpaths::isAtOrInside;
using sessionpaths::pathOf;

namespace {
// The length of a path as a reader counts characters: an accent written as a combining mark does
// not make a path longer.
qsizetype characterCount(const QString& text)
{
    // Every ASCII character but a carriage return (which joins a following line feed) is one character.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; }))
        return text.size();
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (boundaries.toNextBoundary() != -1)
        ++count;
    return count;
}

// A whole project was offered because nothing in it existed only on this disk, which may have changed since
// the scan: its test runs again right before the move, and a project that no longer passes stays where it
// is, as a failure that says why. Blocks while git runs.
QList<TrashService::Item> itemsStillToMove(const QList<CleanableItem>& items, TrashOutcome& outcome)
{
    QList<TrashService::Item> still;
    for (const CleanableItem& item : items) {
        if (item.kind == ArtifactKind::wholeProject) {
            if (const std::optional<QString> why = ProjectExaminer::recheckWholeProject(item.url)) {
                outcome.failures.append({ item.url, *why });
                continue;
            }
        }
        // What the scan pre-selects by its look is looked at again: a repository cloned into it since, or a
        // file its tool doesn't make, holds it back now as it would have then.
        const bool lookAgain
            = item.kind != ArtifactKind::wholeProject && item.confidence == CleanConfidence::safe;
        still.append({ item.url, item.identity, {}, TrashService::Claim::project, lookAgain });
    }
    return still;
}

void append(TrashOutcome& into, const TrashOutcome& outcome)
{
    into.trashed.append(outcome.trashed);
    into.failures.append(outcome.failures);
    into.measured.insert(outcome.measured);
}

struct TrashRun {
    TrashOutcome outcome;
    // The door's answer of each item it kept, by its URL, read right after it answered.
    QHash<QString, DoorAnswer> answers;
    // The measurement now of each linked cache of which only a part went, by id.
    QHash<QString, Measurement> cacheSizesAfter;
    // What emptying the Trash gives back of what went.
    qint64 freed = 0;
};

// What the cache's own entries take; a cache counts nothing else it holds. Blocks while they are walked.
Measurement ownSize(const GlobalCacheEntry& cache)
{
    Measurement total;
    for (const QString& entry : cache.ownEntries) {
        const Measurement measured = SizeCalculator::measurement(entry);
        total.bytes += measured.bytes;
        total.linked.append(measured.linked);
    }
    return total;
}

// When not all a cache's own entries went, what is left of them is measured again, so its row shows what a
// next clearing would free. Blocks while the folders are walked.
QHash<QString, Measurement> sizesOfPartlyCleared(
    const QList<GlobalCacheEntry>& caches, const TrashOutcome& outcome)
{
    QHash<QString, Measurement> sizes;
    for (const GlobalCacheEntry& cache : caches) {
        if (outcome.trashed.contains(cache.url)) continue;
        const bool somethingWent = std::any_of(outcome.trashed.cbegin(), outcome.trashed.cend(),
            [&cache](const QString& path) { return isAtOrInside(path, cache.ownEntries); });
        if (somethingWent) sizes.insert(cache.id, ownSize(cache));
    }
    return sizes;
}
} // namespace

// ---- Selection ---------------------------------------------------------------------------------

QList<CleanableItem> ScanSession::selectedItems(const TrashScope& scope) const
{
    std::vector<std::pair<qsizetype, CleanableItem>> ticked;
    const auto add = [&ticked](const CleanableItem& item) {
        ticked.emplace_back(characterCount(pathOf(item.url)), item);
    };
    if (scope.kind() == TrashScope::Kind::everything) {
        for (const QList<CleanableItem>& items : m_itemsByProject)
            for (const CleanableItem& item : items)
                if (m_tally.counts(item.id)) add(item); // nested and repeated paths are left out already
    } else if (const std::optional<QUuid> projectID = scope.projectID()) {
        for (const CleanableItem& item : m_itemsByProject.value(*projectID))
            if (m_selectedItemIDs.contains(item.id)) add(item);
    }
    // Shortest first, so a folder is kept before anything ticked inside it is looked at.
    std::stable_sort(
        ticked.begin(), ticked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<CleanableItem> result;
    QSet<QString> kept;
    for (const auto& [length, item] : ticked) {
        if (isAtOrInside(pathOf(item.url), kept)) continue;
        kept.insert(pathOf(item.url));
        result.append(item);
    }
    return result;
}

QList<GlobalCacheItem> ScanSession::selectedCaches(const TrashScope& scope) const
{
    if (scope.kind() == TrashScope::Kind::project) return {};
    QList<GlobalCacheItem> result;
    for (const GlobalCacheItem& cache : m_globalCaches)
        if (m_selectedCacheIDs.contains(cache.id()) && cache.isClearable()) result.append(cache);
    return result;
}

qsizetype ScanSession::selectedItemCount(const TrashScope& scope) const
{
    return scope.kind() == TrashScope::Kind::everything ? m_tally.count() : selectedItems(scope).size();
}

qint64 ScanSession::selectedBytes(const TrashScope& scope) const
{
    return selectedFreed(scope).bytes;
}

FreedSpace::Alone ScanSession::selectedFreed(const TrashScope& scope) const
{
    if (scope.kind() == TrashScope::Kind::everything) return freedFigures(QStringLiteral("selected"));
    if (scope.kind() == TrashScope::Kind::caches) return freedFigures(QStringLiteral("selected caches"));
    return freedFigures(QStringLiteral("selected ") + scope.projectID().value_or(QUuid()).toString());
}

// What moving the scope's ticked things frees counts what each is measured at: an item inside a ticked item
// is left out (selectedItems), and so is a cache that goes with a ticked item.
QStringList ScanSession::selectedKeys(const TrashScope& scope) const
{
    QStringList keys;
    QSet<QString> itemPaths;
    for (const CleanableItem& item : selectedItems(scope)) {
        itemPaths.insert(pathOf(item.url));
        keys.append(item.id.toString());
    }
    for (const GlobalCacheItem& cache : selectedCaches(scope))
        if (!liesInItem(cache, itemPaths)) keys.append(QStringLiteral("cache ") + cache.id());
    return keys;
}

FreedFigures::Inputs ScanSession::freedInputs() const
{
    FreedFigures::Inputs inputs;
    QStringList reclaimable;
    for (auto items = m_itemsByProject.cbegin(); items != m_itemsByProject.cend(); ++items) {
        QStringList project;
        for (const CleanableItem& item : *items) {
            if (!m_sizeByItem.contains(item.id)) continue;
            inputs.parts.insert(item.id.toString(), measurementOf(item.id));
            if (confidence(item) == CleanConfidence::safe) project.append(item.id.toString());
        }
        reclaimable += project;
        inputs.sets.insert(QStringLiteral("reclaimable ") + items.key().toString(), project);
    }
    inputs.sets.insert(QStringLiteral("reclaimable"), reclaimable);
    QStringList caches;
    for (const GlobalCacheItem& cache : m_globalCaches) {
        if (!m_cacheSizeByID.contains(cache.id())) continue;
        const QString key = QStringLiteral("cache ") + cache.id();
        inputs.parts.insert(key, { m_cacheSizeByID.value(cache.id()), m_cacheLinkedByID.value(cache.id()) });
        if (cache.isClearable() && !m_refusalByCache.contains(cache.id())) caches.append(key);
    }
    inputs.sets.insert(QStringLiteral("caches"), caches);
    QStringList beside;
    for (const GlobalCacheItem& cache : cachesBesideProjects())
        beside.append(QStringLiteral("cache ") + cache.id());
    inputs.sets.insert(QStringLiteral("beside"), beside);
    inputs.sets.insert(QStringLiteral("selected"), selectedKeys(TrashScope::everything()));
    inputs.sets.insert(QStringLiteral("selected caches"), selectedKeys(TrashScope::caches()));
    QSet<QUuid> ticked;
    for (const QUuid& id : m_selectedItemIDs)
        if (const auto item = m_itemByID.constFind(id); item != m_itemByID.cend())
            ticked.insert(item->projectID);
    for (const QUuid& project : ticked)
        inputs.sets.insert(
            QStringLiteral("selected ") + project.toString(), selectedKeys(TrashScope::project(project)));
    return inputs;
}

qint64 ScanSession::freedBy(const QString& set) const
{
    return freedFigures(set).bytes;
}

FreedSpace::Alone ScanSession::freedFigures(const QString& set) const
{
    return m_freed->figures().sets.value(set);
}

qint64 ScanSession::freedByRun(const QList<CleanableItem>& items, const QList<GlobalCacheItem>& caches,
    const QHash<QString, Measurement>& sizes, const TrashOutcome& outcome,
    const QHash<QString, Measurement>& cacheSizesAfter)
{
    QSet<QString> trashedPaths;
    for (const QString& url : outcome.trashed)
        trashedPaths.insert(pathOf(url));
    // What went, freed together: a file linked from two things that went counts once, one still linked
    // from something that stays counts nothing.
    FreedSpace went;
    QSet<QString> wentPaths;
    for (const CleanableItem& item : items) {
        if (!trashedPaths.contains(pathOf(item.url))) continue;
        wentPaths.insert(pathOf(item.url));
        // What grew since the scan counts as it went.
        const auto measured = outcome.measured.constFind(item.url);
        went.set(item.id.toString(),
            measured != outcome.measured.cend() ? *measured : sizes.value(item.id.toString()));
    }
    qint64 partly = 0;
    for (const GlobalCacheItem& cache : caches) {
        const QString key = QStringLiteral("cache ") + cache.id();
        if (trashedPaths.contains(pathOf(cache.entry.url))) {
            // A cache in a folder that goes goes with it, counted there.
            if (!liesInItem(cache, wentPaths) && sizes.contains(key)) went.set(key, sizes.value(key));
            continue;
        }
        // Its entries that went as they were measured going, where what stays grew since the listing.
        bool measuredGoing = false;
        for (const QString& path : outcome.trashed)
            if (const auto size = outcome.measured.constFind(path);
                size != outcome.measured.cend() && isAtOrInside(path, cache.entry.ownEntries)) {
                went.set(path, *size);
                measuredGoing = true;
            }
        if (const auto after = cacheSizesAfter.constFind(cache.id());
            !measuredGoing && after != cacheSizesAfter.cend())
            partly += std::max<qint64>(0, FreedSpace::of(sizes.value(key)) - FreedSpace::of(*after));
    }
    return went.bytes() + partly;
}

bool ScanSession::liesInItem(const GlobalCacheItem& cache, const QSet<QString>& itemPaths)
{
    return isAtOrInside(pathOf(cache.entry.url), itemPaths)
        || (cache.entry.linkTarget && isAtOrInside(*cache.entry.linkTarget, itemPaths));
}

int ScanSession::selectedPlaceCount() const
{
    const int cachePlace = selectedCaches(TrashScope::caches()).isEmpty() ? 0 : 1;
    return m_tally.placeCount() + cachePlace;
}

void ScanSession::toggleItem(const CleanableItem& item)
{
    if (m_selectedItemIDs.contains(item.id))
        untick(item.id);
    else
        tick(item);
}

void ScanSession::toggleCache(const GlobalCacheItem& cache)
{
    const auto listed = std::find_if(m_globalCaches.cbegin(), m_globalCaches.cend(),
        [&cache](const GlobalCacheItem& item) { return item.id() == cache.id(); });
    const bool clearable = listed == m_globalCaches.cend() ? cache.isClearable() : listed->isClearable();
    if (!m_selectedCacheIDs.remove(cache.id()) && clearable) m_selectedCacheIDs.insert(cache.id());
    changed(Field::selectedCacheIDs);
}

qint64 ScanSession::reclaimableBytes(const QUuid& projectID) const
{
    return freedBy(QStringLiteral("reclaimable ") + projectID.toString());
}

qint64 ScanSession::totalReclaimableBytes() const
{
    return freedBy(QStringLiteral("reclaimable"));
}

std::optional<FreedSpace::Alone> ScanSession::freed(const QUuid& itemID) const
{
    const FreedFigures::Figures& figures = m_freed->figures();
    const auto found = figures.alone.constFind(itemID.toString());
    if (found != figures.alone.cend()) return *found;
    // Measured since the worker took what it counts: all of it, until its figures are in.
    if (m_sizeByItem.contains(itemID)) return FreedSpace::Alone { m_sizeByItem.value(itemID) };
    return std::nullopt;
}

std::optional<FreedSpace::Alone> ScanSession::cacheFreed(const QString& id) const
{
    const FreedFigures::Figures& figures = m_freed->figures();
    const auto found = figures.alone.constFind(QStringLiteral("cache ") + id);
    if (found != figures.alone.cend()) return *found;
    if (m_cacheSizeByID.contains(id)) return FreedSpace::Alone { m_cacheSizeByID.value(id) };
    return std::nullopt;
}

const GlobalCacheItem* ScanSession::cacheAt(const QString& url) const
{
    const QString path = pathOf(url);
    for (const GlobalCacheItem& cache : m_globalCaches) {
        QSet<QString> folders { pathOf(cache.entry.url) };
        if (cache.entry.linkTarget) folders.insert(pathOf(*cache.entry.linkTarget));
        if (isAtOrInside(path, folders)) return &cache;
    }
    return nullptr;
}

// Among the node_modules of many projects the folder's name alone says nothing: the project's name leads, and
// where another project bears that name too (an api at work and one at home, the ui package of two
// monorepos), its place in the scanned folder. An entry of a cache that stayed while the rest went is named
// below the cache ("npm cache/content-v2"), so the line does not say the whole cache stayed.
QString ScanSession::failureName(const QString& url) const
{
    const QString path = pathOf(url);
    if (const GlobalCacheItem* cache = cacheAt(url)) {
        for (const std::optional<QString>& folder :
            { std::optional(cache->entry.url), cache->entry.linkTarget })
            if (folder && sessionpaths::liesInside(path, pathOf(*folder)))
                return cache->entry.name + u'/' + path.mid(pathOf(*folder).size() + 1);
        return cache->entry.name;
    }
    if (const auto item = m_itemAtPath.constFind(path); item != m_itemAtPath.cend()) {
        const Project project = m_projectByID.value(m_itemByID.value(*item).projectID);
        const QString folder = pathOf(project.url);
        const bool namedAlike
            = std::any_of(m_projects.cbegin(), m_projects.cend(), [&project](const Project& other) {
                  return other.name == project.name && other.id != project.id;
              });
        const QString name = namedAlike && m_rootURL && sessionpaths::liesInside(folder, *m_rootURL)
            ? folder.mid(m_rootURL->size() + 1)
            : project.name;
        if (path == folder) return name;
        if (sessionpaths::liesInside(path, folder)) return name + u'/' + path.mid(folder.size() + 1);
    }
    return QFileInfo(path).fileName();
}

std::optional<QString> ScanSession::refusal(const QUuid& itemID) const
{
    const auto found = m_refusalByItem.constFind(itemID);
    if (found == m_refusalByItem.cend()) return std::nullopt;
    return *found;
}

std::optional<QString> ScanSession::cacheRefusal(const QString& cacheID) const
{
    const auto found = m_refusalByCache.constFind(cacheID);
    if (found == m_refusalByCache.cend()) return std::nullopt;
    return *found;
}

CleanConfidence ScanSession::confidence(const CleanableItem& item) const
{
    return m_refusalByItem.contains(item.id) ? CleanConfidence::caution : item.confidence;
}

// What the door kept leaves the figures that counted it: they change with the words.
void ScanSession::noteRefusals(const QList<TrashFailure>& failures, const QHash<QString, DoorAnswer>& answers)
{
    if (failures.isEmpty()) return;
    QSet<QString> refusedCaches;
    for (const TrashFailure& failure : failures) {
        const QString path = pathOf(failure.url);
        const DoorAnswer answer = answers.value(failure.url, DoorAnswer { failure.message, {} });
        for (auto item = m_itemAtPath.constFind(path); item != m_itemAtPath.cend() && item.key() == path;
             ++item) {
            m_refusalByItem.insert(*item, failure.message);
            m_doorAnswerByPath.insert(path, { answer, m_itemByID.value(*item).confidence });
            untick(*item);
        }
        if (const GlobalCacheItem* cache = cacheAt(failure.url)) {
            m_doorAnswersByCache[cache->id()].insert(path, answer);
            refusedCaches.insert(cache->id());
        }
    }
    for (const QString& cache : std::as_const(refusedCaches)) {
        sayCacheRefusal(cache);
        m_selectedCacheIDs.remove(cache);
        changed(Field::selectedCacheIDs);
    }
    m_freed->invalidate();
    for (const Field field : { Field::trashFailures, Field::sizeByItem, Field::cacheSizeByID })
        changed(field);
}

// A cache's entries that stayed each give their words; one reason said once, in the order of their paths.
void ScanSession::sayCacheRefusal(const QString& cacheID)
{
    const QHash<QString, DoorAnswer> answers = m_doorAnswersByCache.value(cacheID);
    if (answers.isEmpty()) {
        m_doorAnswersByCache.remove(cacheID);
        m_refusalByCache.remove(cacheID);
        return;
    }
    QStringList paths = answers.keys();
    paths.sort();
    QStringList words;
    for (const QString& path : std::as_const(paths))
        if (!words.contains(answers.value(path).words)) words.append(answers.value(path).words);
    m_refusalByCache.insert(cacheID, words.join(QStringLiteral("; ")));
}

void ScanSession::keepDoorAnswers(const QList<CleanableItem>& listed)
{
    for (const CleanableItem& item : listed) {
        const auto kept = m_doorAnswerByPath.constFind(pathOf(item.url));
        if (kept == m_doorAnswerByPath.cend()) continue;
        // What the door found is gone once the scan finds the item as it did before (a look that finds no
        // repository in it now, a project synced again).
        if (!kept->answer.namesHolders() && item.confidence == kept->judged) {
            m_doorAnswerByPath.erase(kept);
            continue;
        }
        m_refusalByItem.insert(item.id, kept->answer.words);
        if (m_selectedItemIDs.contains(item.id)) untick(item.id);
        changed(Field::trashFailures);
    }
}

void ScanSession::checkDoorHolders()
{
    QList<RunningProcess> holders;
    for (const KeptItem& kept : std::as_const(m_doorAnswerByPath))
        holders += kept.answer.holders;
    for (const QHash<QString, DoorAnswer>& answers : std::as_const(m_doorAnswersByCache))
        for (const DoorAnswer& answer : answers)
            holders += answer.holders;
    if (holders.isEmpty()) return;
    QFuture<QList<RunningProcess>> check = QtConcurrent::run([holders] {
        QList<RunningProcess> ended;
        for (const RunningProcess& process : holders)
            if (!ended.contains(process) && !process.isRunning()) ended.append(process);
        return ended;
    });
    applyOnNextTurn(check, this, [this](const QList<RunningProcess>& ended) {
        // Only an answer whose every holder has ended goes: one the door gave since names others.
        const auto endedAll = [&ended](const DoorAnswer& answer) {
            return answer.namesHolders()
                && std::all_of(answer.holders.cbegin(), answer.holders.cend(),
                    [&ended](const RunningProcess& process) { return ended.contains(process); });
        };
        QSet<QString> paths;
        for (auto kept = m_doorAnswerByPath.cbegin(); kept != m_doorAnswerByPath.cend(); ++kept)
            if (endedAll(kept->answer)) paths.insert(kept.key());
        QSet<QString> caches;
        for (auto cache = m_doorAnswersByCache.begin(); cache != m_doorAnswersByCache.end(); ++cache) {
            const qsizetype gone = cache->removeIf([&endedAll](QHash<QString, DoorAnswer>::iterator answer) {
                return endedAll(answer.value());
            });
            if (gone > 0) caches.insert(cache.key());
        }
        dropDoorAnswers(paths, caches);
    });
}

// The items whose answers went take the scan's own judgement again, tick included; the caches keep the words
// of what still holds.
void ScanSession::dropDoorAnswers(const QSet<QString>& paths, const QSet<QString>& cacheIDs)
{
    if (paths.isEmpty() && cacheIDs.isEmpty()) return;
    ChangeBatch batch(*this);
    for (const QString& path : paths) {
        m_doorAnswerByPath.remove(path);
        for (auto id = m_itemAtPath.constFind(path); id != m_itemAtPath.cend() && id.key() == path; ++id) {
            if (!m_refusalByItem.remove(*id)) continue;
            const CleanableItem item = m_itemByID.value(*id);
            const auto details = m_gitDetailsByProject.constFind(item.projectID);
            const bool dirty = details != m_gitDetailsByProject.cend() && details->status.isDirty();
            if (item.confidence == CleanConfidence::safe && !dirty) tick(item);
        }
    }
    for (const QString& cache : cacheIDs)
        sayCacheRefusal(cache);
    m_freed->invalidate();
    for (const Field field : { Field::trashFailures, Field::sizeByItem, Field::cacheSizeByID })
        changed(field);
}

qint64 ScanSession::totalCacheBytes() const
{
    return freedBy(QStringLiteral("caches"));
}

QList<GlobalCacheItem> ScanSession::cachesBesideProjects() const
{
    QSet<QString> safePaths;
    for (const CleanableItem& item : m_itemByID)
        if (confidence(item) == CleanConfidence::safe && m_sizeByItem.contains(item.id))
            safePaths.insert(pathOf(item.url));
    QList<GlobalCacheItem> beside;
    std::copy_if(m_globalCaches.cbegin(), m_globalCaches.cend(), std::back_inserter(beside),
        [this, &safePaths](const GlobalCacheItem& cache) {
            return cache.isClearable() && !m_refusalByCache.contains(cache.id())
                && !liesInItem(cache, safePaths);
        });
    return beside;
}

qint64 ScanSession::totalCacheBytesBesideProjects() const
{
    return freedBy(QStringLiteral("beside"));
}

void ScanSession::setCacheSize(const QString& id, const std::optional<Measurement>& measured)
{
    m_freed->invalidate();
    if (!measured) {
        m_cacheSizeByID.remove(id);
        m_cacheLinkedByID.remove(id);
        return;
    }
    m_cacheSizeByID.insert(id, measured->bytes);
    if (measured->linked.isEmpty())
        m_cacheLinkedByID.remove(id);
    else
        m_cacheLinkedByID.insert(id, measured->linked);
}

// ---- Trash runs --------------------------------------------------------------------------------

QFuture<void> ScanSession::trash(const TrashScope& scope)
{
    if (m_isTrashing) return QtFuture::makeReadyFuture();
    const QList<CleanableItem> items = selectedItems(scope);
    const QList<GlobalCacheItem> caches = selectedCaches(scope);
    if (items.isEmpty() && caches.isEmpty()) return QtFuture::makeReadyFuture();
    assign(m_isTrashing, true, Field::isTrashing);

    QList<GlobalCacheEntry> cacheEntries;
    QHash<QString, Measurement> sizes;
    for (const CleanableItem& item : items)
        if (m_sizeByItem.contains(item.id)) sizes.insert(item.id.toString(), measurementOf(item.id));
    for (const GlobalCacheItem& cache : caches) {
        cacheEntries.append(cache.entry);
        if (m_cacheSizeByID.contains(cache.id()))
            sizes.insert(QStringLiteral("cache ") + cache.id(),
                { m_cacheSizeByID.value(cache.id()), m_cacheLinkedByID.value(cache.id()) });
    }
    // Caches live in the account's own home whatever --home says.
    const QString home = QDir::homePath();
    QFuture<TrashRun> work = QtConcurrent::run([root = m_rootURL, items, caches, cacheEntries, sizes, home] {
        TrashRun run;
        const QList<TrashService::Item> toMove
            = root ? itemsStillToMove(items, run.outcome) : QList<TrashService::Item> {};
        if (!toMove.isEmpty()) append(run.outcome, TrashService::trash(toMove, *root));
        if (!cacheEntries.isEmpty()) {
            const TrashOutcome cleared = GlobalCacheClearing::clear(cacheEntries, home, root);
            run.cacheSizesAfter = sizesOfPartlyCleared(cacheEntries, cleared);
            append(run.outcome, cleared);
        }
        // Counted here, where files with many links hold up no window.
        run.freed = freedByRun(items, caches, sizes, run.outcome, run.cacheSizesAfter);
        for (const TrashFailure& failure : run.outcome.failures)
            run.answers.insert(failure.url, DoorAnswer::of(failure.message));
        return run;
    });
    return applyOnNextTurn(work, this, [this, caches](const TrashRun& run) {
        applyTrashOutcome(caches, run.outcome, run.answers, run.cacheSizesAfter, run.freed);
    });
}

void ScanSession::applyTrashOutcome(const QList<GlobalCacheItem>& caches, const TrashOutcome& outcome,
    const QHash<QString, DoorAnswer>& answers, const QHash<QString, Measurement>& cacheSizesAfter,
    qint64 freed)
{
    ChangeBatch batch(*this);
    QSet<QString> trashedPaths;
    for (const QString& url : outcome.trashed)
        trashedPaths.insert(pathOf(url));

    if (!outcome.trashed.isEmpty())
        m_toasts.post(QStringLiteral("Reclaimed ") + ByteCountFormatter::string(freed),
            ToastCenter::Toast::Style::success);

    assign(m_trashFailures, outcome.failures, Field::trashFailures);
    // This run's answer of each cache it was given replaces the door's earlier words: a cache the door let go
    // now keeps none.
    for (const GlobalCacheItem& cache : caches) {
        m_doorAnswersByCache.remove(cache.id());
        if (m_refusalByCache.remove(cache.id())) {
            m_freed->invalidate();
            changed(Field::cacheSizeByID);
        }
    }
    m_doorAnswerByPath.removeIf([&trashedPaths](QHash<QString, KeptItem>::iterator answer) {
        return isAtOrInside(answer.key(), trashedPaths);
    });
    noteRefusals(outcome.failures, answers);
    // A whole project the door refused is no longer as the scan read it: its header says so.
    QSet<QString> refusedWhole;
    for (const TrashFailure& failure : outcome.failures) {
        const QString path = pathOf(failure.url);
        for (auto item = m_itemAtPath.constFind(path); item != m_itemAtPath.cend() && item.key() == path;
             ++item)
            if (m_itemByID.value(*item).kind == ArtifactKind::wholeProject) refusedWhole.insert(path);
    }
    for (const GlobalCacheItem& cache : caches) {
        if (const auto after = cacheSizesAfter.constFind(cache.id()); after != cacheSizesAfter.cend()) {
            // Cleared in part: what is left is another cache than the one ticked.
            m_selectedCacheIDs.remove(cache.id());
            setCacheSize(cache.id(), *after);
        } else if (trashedPaths.contains(pathOf(cache.entry.url))) {
            m_globalCaches.removeIf(
                [&cache](const GlobalCacheItem& listed) { return listed.id() == cache.id(); });
            m_doorAnswersByCache.remove(cache.id());
            m_selectedCacheIDs.remove(cache.id());
            setCacheSize(cache.id(), std::nullopt);
            changed(Field::globalCaches);
        } else {
            continue;
        }
        changed(Field::selectedCacheIDs);
        changed(Field::cacheSizeByID);
    }
    dropTrashedItems(trashedPaths);
    dropProjectsInside(trashedPaths);
    measureHoldersAgain(trashedPaths);
    readGitStateAgain(trashedPaths + refusedWhole);
    assign(m_isTrashing, false, Field::isTrashing);
}

// An item that held what went (a whole project whose dependencies went) is smaller now: it is measured
// again off the window's thread, so that its row and every total follow the disk without a rescan.
void ScanSession::measureHoldersAgain(const QSet<QString>& trashedPaths)
{
    for (const QList<CleanableItem>& items : std::as_const(m_itemsByProject))
        for (const CleanableItem& item : items) {
            const QStringList holder { pathOf(item.url) };
            if (std::none_of(trashedPaths.cbegin(), trashedPaths.cend(),
                    [&holder](const QString& path) { return isAtOrInside(path, holder); }))
                continue;
            QFuture<Measurement> work
                = QtConcurrent::run([url = item.url] { return SizeCalculator::measurement(url); });
            applyOnNextTurn(work, this, [this, id = item.id](const Measurement& measured) {
                if (!m_itemByID.contains(id)) return; // gone with a later run or scan
                ChangeBatch batch(*this);
                measure(id, measured);
            });
        }
}

// A removal may have deleted files git tracks (a node_modules kept in git), and a whole project the door
// refused has changed since the scan: the state of each repository whose projects held what went or was
// refused is read again off the window's thread, so that no project still says "fully synced" nor is offered
// whole as re-clonable once that is no longer so. Every project of such a repository takes its new state, the
// projects nested in the one that held what went among them.
void ScanSession::readGitStateAgain(const QSet<QString>& paths)
{
    QSet<QString> repositories;
    for (const Project& project : std::as_const(m_projects)) {
        const QStringList folder { pathOf(project.url) };
        if (project.gitRepoURL && std::any_of(paths.cbegin(), paths.cend(), [&folder](const QString& path) {
                return isAtOrInside(path, folder);
            }))
            repositories.insert(*project.gitRepoURL);
    }
    QHash<QString, QList<QUuid>> projectsByRepository;
    for (const Project& project : std::as_const(m_projects))
        if (project.gitRepoURL && repositories.contains(*project.gitRepoURL))
            projectsByRepository[*project.gitRepoURL].append(project.id);
    for (auto repository = projectsByRepository.cbegin(); repository != projectsByRepository.cend();
         ++repository) {
        QFuture<GitDetails> work = QtConcurrent::run([url = repository.key()] {
            const GitReading reading = GitStatusReader::details(url);
            return reading.details() ? *reading.details() : ProjectExaminer::unreadableDetails();
        });
        applyOnNextTurn(work, this,
            [this, ids = repository.value()](const GitDetails& details) { showGitStateAgain(ids, details); });
    }
}

void ScanSession::showGitStateAgain(const QList<QUuid>& projectIDs, const GitDetails& details)
{
    ChangeBatch batch(*this);
    for (const QUuid& id : projectIDs) {
        if (!m_projectByID.contains(id)) continue; // gone with a later run or scan
        m_gitDetailsByProject.insert(id, details);
        indexRemote(id);
        if (details.status.is<GitStatus::FullySynced>()) continue;
        // The test that offered the whole project no longer holds.
        auto items = m_itemsByProject.find(id);
        if (items == m_itemsByProject.end()) continue;
        // The figures follow at the size announcement below.
        items->removeIf([this](const CleanableItem& item) {
            if (item.kind != ArtifactKind::wholeProject) return false;
            forgetItem(item);
            return true;
        });
    }
    for (const Field field :
        { Field::gitDetailsByProject, Field::itemsByProject, Field::selectedItemIDs, Field::sizeByItem })
        changed(field);
}

// Items inside a trashed folder went to the Trash with it, whichever project they belong to.
void ScanSession::dropTrashedItems(const QSet<QString>& trashedPaths)
{
    for (QList<CleanableItem>& items : m_itemsByProject)
        items.removeIf([&](const CleanableItem& item) {
            if (!isAtOrInside(pathOf(item.url), trashedPaths)) return false;
            forgetItem(item);
            return true;
        });
    changed(Field::itemsByProject);
    changed(Field::selectedItemIDs);
    changed(Field::sizeByItem);
}

void ScanSession::dropProjectsInside(const QSet<QString>& trashedPaths)
{
    QSet<QUuid> gone;
    for (const Project& project : m_projects)
        if (isAtOrInside(pathOf(project.url), trashedPaths)) gone.insert(project.id);
    removeProjects(gone);
}

// Drops the projects with their items, sizes, ticks and git details; a selection of one of them
// moves to the first remaining project.
void ScanSession::removeProjects(const QSet<QUuid>& ids)
{
    if (ids.isEmpty()) return;
    m_projects.removeIf([&ids](const Project& project) { return ids.contains(project.id); });
    for (const QUuid& id : ids) {
        for (const CleanableItem& item : m_itemsByProject.value(id))
            forgetItem(item);
        m_itemsByProject.remove(id);
        m_gitDetailsByProject.remove(id);
        unindexRemote(id);
        m_projectAtPath.remove(pathOf(m_projectByID.value(id).url));
        m_projectByID.remove(id);
        m_discoveryOrder.remove(id);
    }
    for (const Field field : { Field::projects, Field::itemsByProject, Field::gitDetailsByProject,
             Field::selectedItemIDs, Field::sizeByItem })
        changed(field);
    const std::optional<QUuid> selected = selectedProjectID();
    if (selected && ids.contains(*selected)) selectFirstProjectOrNothing();
}

// ---- Global caches -----------------------------------------------------------------------------

void ScanSession::scanGlobalCaches()
{
    if (m_isCacheScanning) return;
    ChangeBatch batch(*this);
    assign(m_selectedCacheIDs, {}, Field::selectedCacheIDs);
    // A fresh listing looks at every cache anew: the door's words were of the disk as it was, but for a
    // program at work in a cache, which holds while it runs.
    for (auto cache = m_doorAnswersByCache.begin(); cache != m_doorAnswersByCache.end(); ++cache)
        cache->removeIf(
            [](QHash<QString, DoorAnswer>::iterator answer) { return !answer.value().namesHolders(); });
    for (const QString& cache : m_doorAnswersByCache.keys())
        sayCacheRefusal(cache);
    m_freed->invalidate();
    changed(Field::trashFailures);
    checkDoorHolders();
    listGlobalCachesAgain();
}

void ScanSession::listGlobalCachesAgain()
{
    if (m_isCacheScanning) return;
    assign(m_isCacheScanning, true, Field::isCacheScanning);
    // Reading what each cache's folder holds takes as long as its disk needs: never on the window's thread.
    QFuture<QList<GlobalCacheEntry>> listing = QtConcurrent::run([root = m_rootURL] {
        return GlobalCacheCatalog::entries(QDir::homePath(), QProcessEnvironment::systemEnvironment(), root);
    });
    applyOnNextTurn(
        listing, this, [this](const QList<GlobalCacheEntry>& entries) { showGlobalCaches(entries); });
}

void ScanSession::showGlobalCaches(const QList<GlobalCacheEntry>& entries)
{
    ChangeBatch batch(*this);
    QList<GlobalCacheItem> caches;
    QList<HomeMap::Place> places;
    for (const GlobalCacheEntry& entry : entries) {
        caches.append(GlobalCacheItem { entry });
        // A cache left alone may lead to the projects folder or the user's files: it answers for nothing.
        if (!entry.leftAlone)
            places.append({ HomeMap::Kind::toolStore, entry.url, QStringLiteral("the ") + entry.name });
    }
    m_cachePlaces.set(places);
    m_globalCaches = caches;
    m_hasListedCaches = true;
    changed(Field::globalCaches);
    // A tick given while the listing ran holds only for a cache that may still be cleared.
    const qsizetype ticks = m_selectedCacheIDs.size();
    m_selectedCacheIDs.removeIf([&caches](const QString& id) {
        return std::none_of(caches.cbegin(), caches.cend(),
            [&id](const GlobalCacheItem& cache) { return cache.id() == id && cache.isClearable(); });
    });
    if (m_selectedCacheIDs.size() != ticks) changed(Field::selectedCacheIDs);
    const auto unlisted = [&caches](const QString& id) {
        return std::none_of(
            caches.cbegin(), caches.cend(), [&id](const GlobalCacheItem& cache) { return cache.id() == id; });
    };
    m_refusalByCache.removeIf(
        [&unlisted](QHash<QString, QString>::iterator refused) { return unlisted(refused.key()); });
    m_doorAnswersByCache.removeIf([&unlisted](QHash<QString, QHash<QString, DoorAnswer>>::iterator cache) {
        return unlisted(cache.key());
    });
    // What is left alone is never measured as the cache (a link to the home's parent would measure the home),
    // nor what holds nothing of its own.
    QList<GlobalCacheItem> measured;
    std::copy_if(caches.cbegin(), caches.cend(), std::back_inserter(measured),
        [](const GlobalCacheItem& cache) { return cache.isClearable(); });
    if (measured.isEmpty()) {
        assign(m_isCacheScanning, false, Field::isCacheScanning);
        return;
    }
    auto unmeasured = std::make_shared<qsizetype>(measured.size());
    for (const GlobalCacheItem& cache : measured) {
        QFuture<Measurement> work = QtConcurrent::run([entry = cache.entry] { return ownSize(entry); });
        applyOnNextTurn(work, this, [this, id = cache.id(), unmeasured](const Measurement& measured) {
            ChangeBatch batch(*this);
            setCacheSize(id, measured);
            changed(Field::cacheSizeByID);
            if (--*unmeasured == 0) assign(m_isCacheScanning, false, Field::isCacheScanning);
        });
    }
}

} // namespace mossgate
