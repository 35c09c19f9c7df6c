#include "trash/TrashService.h"

#include "base/ExclusiveRename.h"
#include "base/FileUsers.h"
#include "base/PathContainment.h"
#include "base/WalkWitness.h"
#include "git/CanonicalURL.h"
#include "scan/HomeMap.h"
#include "scan/ProjectDetector.h"
#include "scan/SizeCalculator.h"
#include "scan/look/ItemLook.h"
#include "trash/TrashTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <variant>

#include <sys/stat.h>

#ifndef Q_OS_MACOS
#include "trash/FreedesktopTrash.h"
#endif

namespace vellumtide::TrashService {

namespace {
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString resolved(const QString& path)
{
    return withoutTrailingSlashes(canonicalURL(path));
}

// Empty for a missing item: an item that does not resolve is never inside anything.
QString realPath(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The caller's item named through its folders' real paths, so that what moves is what was checked
// (the platform would drop ".." without regard to links). The last component is kept, so a link
// still names itself. Empty when its folder is gone.
QString physicalPath(const QString& url)
{
    const QString path = withoutTrailingSlashes(QDir::current().absoluteFilePath(url));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name == QLatin1String(".") || name == QLatin1String("..")) return realPath(path);
    const QString folder = realPath(slash == 0 ? QStringLiteral("/") : path.left(slash));
    if (folder.isEmpty()) return {};
    return withoutTrailingSlashes(folder) + QLatin1Char('/') + name;
}

// An item's names, found once for the batch: each resolution asks the file system about every folder on the
// way, and a batch holds thousands of items.
struct Names {
    QString resolved; // links followed, as every containment is compared
    QString physical; // physicalPath: what the checks, the record and the move name
};

Names namesOf(const QString& url)
{
    Names names { {}, physicalPath(url) };
    // Its folders are named without links already: only an item that is a link, or is not there, resolves to
    // another name.
    struct stat info { };
    const bool plain = !names.physical.isEmpty()
        && ::lstat(QFile::encodeName(names.physical).constData(), &info) == 0 && !S_ISLNK(info.st_mode);
    names.resolved = plain ? names.physical : resolved(url);
    return names;
}

// Outer items first, so that an item inside another one of the batch never moves on its own.
QList<qsizetype> outerFirst(const QList<Names>& names)
{
    QList<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    QList<qsizetype> depths;
    for (const Names& name : names)
        depths.append(name.resolved.count(QLatin1Char('/')));
    std::stable_sort(
        order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return depths[a] < depths[b]; });
    return order;
}

// Why an item did not move: a line of the service's own, or the platform's error for the caller to
// word.
using Failure = std::variant<QString, MoveError>;

// What every item of one batch is checked and moved with.
struct Batch {
    QString root; // resolved
    const FailureMessage& failureMessage;
    const Steps& steps;
    HomeMap map = HomeMap::current();
#ifndef Q_OS_MACOS
    FreedesktopTrash::Anchor anchor = FreedesktopTrash::anchorAt(QFile::encodeName(root));
#endif
};

#ifdef Q_OS_MACOS
// The platform keeps the Trash's records itself, as it moves each item.
class Records {
public:
    std::optional<Failure> write(qsizetype, const QByteArray&, const QByteArray&) { return std::nullopt; }
    QList<std::pair<qsizetype, Failure>> sync() { return {}; }
    bool holds(qsizetype) const { return true; } // nothing to write first
    void readMounts() { }
    bool keepsSizes(qsizetype) const { return false; }
    void noteSize(qsizetype, qint64) { }
};

std::optional<Failure> moveChecked(
    qsizetype, const QString& path, const FileIdentity& identity, const Batch& batch, Records&)
{
    if (FileIdentity::of(path) != identity) return TrashTexts::changedSinceScan();
    if (std::optional<MoveError> error = batch.steps.moveToTrash(path)) return Failure(*error);
    return std::nullopt;
}
#else
using Records = FreedesktopTrash::Records;

std::optional<Failure> moveChecked(
    qsizetype index, const QString& path, const FileIdentity& identity, const Batch& batch, Records& records)
{
    return records.move(index, QFile::encodeName(path), identity, batch.anchor, batch.steps.rename);
}
#endif

// A hidden entry right in the home folder: the home's settings and every program's data, never a project's
// item, since the home is never a project.
bool isHomeSetting(const QString& path, const HomeMap& map)
{
    const QFileInfo item(QDir::cleanPath(path));
    if (!item.fileName().startsWith(u'.')) return false;
    const QString folder = item.absolutePath();
    return map.whose(folder).kind == HomeMap::Kind::home;
}

// Whether the map gives the item to someone the caller's claim does not answer for: a user folder's (no
// project, store, environment or app further in claims it: `build/` of a Documents folder kept in git) is the
// user's for a cleanup and a tool alike; a store's, an archive copy's, an app's or an environment's outside a
// project is no cleanup item. A folder found empty, or an app's own folder, is proved by the one who asks.
std::optional<QString> givenAwayByTheMap(
    const QString& path, Claim claim, const HomeMap::Whose& owner, const HomeMap& map)
{
    const QString leftAlone = TrashTexts::leftAlone(
        (owner.root == QDir::cleanPath(path) ? QStringLiteral("it is ") : QStringLiteral("it lies in "))
        + owner.words);
    switch (owner.kind) {
    case HomeMap::Kind::userFolder:
        return leftAlone;
    case HomeMap::Kind::toolStore:
    case HomeMap::Kind::archiveCopy:
    case HomeMap::Kind::app:
        return claim == Claim::project ? std::optional(leftAlone) : std::nullopt;
    case HomeMap::Kind::environment:
        // An environment in a project is one of its items.
        if (claim == Claim::project && !map.enclosingProject(QFileInfo(owner.root).path())) return leftAlone;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The door every removal passes: whatever the caller's own rule found, none of the folders a user keeps
// by hand goes.
std::optional<QString> keptByTheDoor(const QString& path, Claim claim, const HomeMap& map)
{
    if (const std::optional<QString> taken = map.takenBy(path)) return TrashTexts::leftAlone(*taken);
    // Whose the item is matters to a cleanup's claims alone; where it is a project's, whether it is the
    // project itself follows, so the item is not listed twice for its markers.
    const bool claimedByCleanup = claim == Claim::project || claim == Claim::toolData;
    const std::optional<HomeMap::Whose> owner
        = claimedByCleanup ? std::optional(map.whose(path)) : std::nullopt;
    // A folder holding a marker is kept from every claim but a project's, even where the map places it in a
    // tool's store: a repository cloned into a cache is still someone's work.
    const bool holdsMarker = owner && owner->kind == HomeMap::Kind::project
        ? owner->root == QDir::cleanPath(path)
        : ProjectDetector::isProjectFolder(path);
    if (holdsMarker && claim != Claim::project) return TrashTexts::project();
    if (claim == Claim::project && isHomeSetting(path, map)) return TrashTexts::homeSetting();
    if (owner)
        if (std::optional<QString> given = givenAwayByTheMap(path, claim, *owner, map)) return given;
    if (!map.isTopLevelOfHome(path)) return std::nullopt;
    if (claim == Claim::appFolder || claim == Claim::emptiedFolder
        || (claim == Claim::project && holdsMarker))
        return std::nullopt;
    return TrashTexts::userMadeFolder();
}

// The item named through its folders' real paths, or why it stays.
struct CheckedPath {
    QString path;
    std::optional<QString> keptBecause;
};

// The item at `path` (its physical path) once it is still there, inside the batch's folder, and none of the
// folders a user keeps by hand.
CheckedPath checkedPath(const Item& item, const QString& path, const Batch& batch)
{
    struct stat info { };
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return { path, TrashTexts::gone() };
    // Its folders are named without links already: only a link itself leads elsewhere (a dangling one
    // nowhere).
    const QString real = S_ISLNK(info.st_mode) ? realPath(path) : path;
    if (real.isEmpty()) return { path, TrashTexts::gone() };
    if (!PathContainment::isOrLiesIn(real, batch.root)) return { path, TrashTexts::refused() };
    return { path, keptByTheDoor(path, item.claim, batch.map) };
}

// The checks made before anything of the batch moves; why the item stays, or nothing.
std::optional<QString> firstLook(const Item& item, const Names& names, const Batch& batch)
{
    if (!PathContainment::isOrLiesIn(names.resolved, batch.root)) return TrashTexts::refused();
    if (!QFileInfo::exists(item.url)) return TrashTexts::gone();
    if (!item.identity) return TrashTexts::changedSinceScan();
    return checkedPath(item, names.physical, batch).keptBecause;
}

// "sim (process 4242), tail (process 4250)"
QString usersText(const QList<FileUsers::User>& users)
{
    QStringList named;
    for (const FileUsers::User& user : users)
        named.append(QStringLiteral("%1 (process %2)").arg(user.command).arg(user.pid));
    return named.join(QStringLiteral(", "));
}

// The line an item that did not move stays with.
QString worded(const Failure& failure, const Batch& batch)
{
    if (const QString* line = std::get_if<QString>(&failure)) return *line;
    const MoveError& error = std::get<MoveError>(failure);
    return batch.failureMessage ? batch.failureMessage(error) : error.description;
}

// Writes the records of the next run's items (those from `from` on that are still to go and have none yet),
// made durable together before any of them moves; an item whose record could not be made stays.
void writeRunRecords(const QList<Item>& items, const QList<Names>& names, const QList<qsizetype>& indices,
    qsizetype from, const Batch& batch, Records& records, QList<std::optional<QString>>& failures)
{
    const qsizetype most = std::max(1, batch.steps.itemsPerReading);
    for (qsizetype at = from, taken = 0; at < indices.size() && taken < most; ++at) {
        const qsizetype index = indices[at];
        if (failures[index]) continue;
        ++taken;
        const QString& path = names[index].physical;
        if (records.holds(index)) continue;
        if (path.isEmpty())
            failures[index] = TrashTexts::gone();
        else if (std::optional<Failure> failure
            = records.write(index, QFile::encodeName(path), QFile::encodeName(items[index].nameInTrash)))
            failures[index] = worded(*failure, batch);
    }
    for (const auto& [index, failure] : records.sync())
        failures[index] = worded(failure, batch);
}

// What the walk through an item found, made on the gathering's thread and read once it ended there.
struct DoorWalk {
    Measurement measured;
    std::optional<QString> found; // the look's words for what holds the item back
};

// The walk that measures an item, the look through it riding on it where the scan judged it safe, and that
// shows who works inside its files (FileUsers::Walk): one walk for all three, on the gathering's thread,
// where the look lives too.
FileUsers::Walk lookingAndMeasuring(
    const QString& path, bool lookAgain, const std::shared_ptr<DoorWalk>& walked)
{
    return [path, lookAgain, walked](WalkWitness& witness) {
        std::optional<ItemLook::Watch> watch;
        if (lookAgain) watch.emplace(path, ItemLook::Scope::everything);
        walked->measured = SizeCalculator::measurement(path, {}, watch ? &*watch : nullptr, witness);
        if (!watch) return;
        if (std::optional<ItemLook::Finding> finding = watch->finding()) walked->found = finding->words;
    };
}

// The longest a run of items is gathered before the processes are read for it: what a program starts doing
// in an item after its files were gathered is seen only by the next run.
constexpr std::chrono::milliseconds runGathering { 500 };

// Asks who works inside each item of the run starting at `from` of `indices`, the scan's look where it is
// asked, and measures what is wanted, all right before the run moves (one walk through an item where it is
// looked at or measured); the items that stay get their failures, the others their measurements. The
// position after the run.
qsizetype askRun(const QList<Item>& items, const QList<Names>& names, const QList<qsizetype>& indices,
    qsizetype from, const Batch& batch, FileUsers::Asking& asking, Records& records,
    QList<std::optional<QString>>& failures, QHash<qsizetype, Measurement>& measured)
{
    QList<qsizetype> run;
    const auto begun = std::chrono::steady_clock::now();
    qsizetype at = from;
    for (; at < indices.size() && run.size() < std::max(1, batch.steps.itemsPerReading)
         && (run.isEmpty() || std::chrono::steady_clock::now() - begun < runGathering);
         ++at) {
        const qsizetype index = indices[at];
        if (failures[index]) continue;
        if (!records.holds(index)) break; // the next run's
        run.append(index);
        const QString& path = names[index].physical;
        if (!items[index].lookAgain && !records.keepsSizes(index)) {
            asking.add(path);
            continue;
        }
        const auto walked = std::make_shared<DoorWalk>();
        if (asking.add(path, lookingAndMeasuring(path, items[index].lookAgain, walked))) continue;
        if (walked->found) failures[index] = TrashTexts::changedInside(*walked->found);
        measured.insert(index, walked->measured);
    }
    const QList<FileUsers::Answer> answers = asking.answers();
    for (qsizetype position = 0; position < run.size(); ++position) {
        const FileUsers::Answer& answer = answers[position];
        std::optional<QString>& failure = failures[run[position]];
        // Who works inside is said before what the look found.
        if (answer.doubt)
            failure = TrashTexts::usersUnknown(*answer.doubt);
        else if (!answer.users.isEmpty())
            failure = TrashTexts::inUse(usersText(answer.users));
    }
    return at;
}

std::optional<QString> moveOne(
    qsizetype index, const Item& item, const QString& path, const Batch& batch, Records& records)
{
    if (batch.steps.beforeMove) batch.steps.beforeMove(item.url);
    // The checks again, of the name found for the batch: the move reaches the item through that name's
    // folders without following a link and compares what it finds with the item's identity, so a folder on
    // the way swapped or renamed since then keeps it (refused, gone, or changed since the scan).
    const CheckedPath checked = checkedPath(item, path, batch);
    if (checked.keptBecause) return checked.keptBecause;
    const std::optional<Failure> failure = moveChecked(index, checked.path, *item.identity, batch, records);
    if (!failure) return std::nullopt;
    return worded(*failure, batch);
}
} // namespace

#ifdef Q_OS_MACOS
std::optional<MoveError> platformMoveToTrash(const QString& path)
{
    QFile file(path);
    errno = 0;
    if (!file.moveToTrash()) return MoveError { errno, file.errorString() };
    return std::nullopt;
}
#else
std::optional<MoveError> platformMoveToTrash(const QString& path)
{
    const QString physical = physicalPath(path);
    if (physical.isEmpty()) return MoveError { ENOENT, TrashTexts::gone() };
    const std::optional<Failure> failure
        = FreedesktopTrash::move(QFile::encodeName(physical), std::nullopt, {}, renameIntoTrash);
    if (!failure) return std::nullopt;
    if (const QString* line = std::get_if<QString>(&*failure)) return MoveError { 0, *line };
    return std::get<MoveError>(*failure);
}

int renameIntoTrash(int fromFolder, const char* name, int toFolder, const char* newName)
{
    return renameExclusively(fromFolder, name, toFolder, newName);
}
#endif

TrashOutcome trash(
    const QList<Item>& items, const QString& within, const FailureMessage& failureMessage, const Steps& steps)
{
    const Batch batch { resolved(within), failureMessage, steps };
    QList<std::optional<QString>> failures(items.size());
    QList<Names> names;
    names.reserve(items.size());
    for (const Item& item : items)
        names.append(namesOf(item.url));
    const QList<qsizetype> order = outerFirst(names);
    QList<qsizetype> passed;
    for (const qsizetype index : order)
        if (!(failures[index] = firstLook(items[index], names[index], batch))) passed.append(index);
    TrashOutcome outcome;
    {
        Records records;
        FileUsers::Asking asking(
            { FileUsers::Use::any, steps.usersTimeout, steps.readingTimeout, steps.usersListing });
        QHash<qsizetype, Measurement> measured;
        for (qsizetype next = 0; next < passed.size();) {
            const qsizetype from = next;
            writeRunRecords(items, names, passed, from, batch, records, failures);
            next = askRun(items, names, passed, from, batch, asking, records, failures, measured);
            records.readMounts();
            for (qsizetype at = from; at < next; ++at) {
                const qsizetype index = passed[at];
                if (!failures[index])
                    failures[index] = moveOne(index, items[index], names[index].physical, batch, records);
                if (failures[index] || !measured.contains(index)) continue;
                if (items[index].lookAgain) outcome.measured.insert(items[index].url, measured[index]);
                records.noteSize(index, measured[index].bytes);
            }
        }
    }
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (failures[index])
            outcome.failures.append({ items[index].url, *failures[index] });
        else
            outcome.trashed.append(items[index].url);
    }
    return outcome;
}

Item itemAt(const QString& url, Claim claim)
{
    return { url, FileIdentity::of(url), {}, claim };
}

} // namespace vellumtide::TrashService
