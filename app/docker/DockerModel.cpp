/*
 * Holds the state of the Docker page and runs its actions. Docker calls go to a thread pool with
 * copies of what they need; their results come back to callbacks that write the fields through
 * assign() and then call publish(), so that several writes make one `changed` signal. Starting,
 * stopping and removing first set a busy mark, run the command, ask for a new load and clear the
 * mark last, which keeps the page locked until it shows the new state. Each load replaces the
 * snapshot and prunes the selection against it.
 */
#include "docker/DockerModel.h"

#include "docker/DockerPlatformTexts.h"
#include "platform/WorkspaceOpener.h"
#include "services/ToastCenter.h"
#include "widgets/AsyncSteps.h"
#include "widgets/NextTurn.h"

#include "base/ByteCountFormatter.h"
#include "base/Error.h"
#include "base/Plural.h"
#include "docker/DockerValueTexts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace mossgate {

using vellumtide::DockerBatchResult;
using vellumtide::DockerContainer;
using vellumtide::DockerImage;
using vellumtide::DockerSnapshot;
using vellumtide::DockerStatus;
using vellumtide::DockerVolume;
using vellumtide::DockerService::saturatingAdd;
namespace DockerService = vellumtide::DockerService;

namespace {

// Docker's commands run on the model's own threads: a prune may take minutes.
constexpr int dockerThreads = 4;

// Runs `work` on the pool and hands its result to `apply`, with `context` as the receiving object.
// `work` must capture copies and leave the model alone, because the fields have no lock; only
// `apply` may write them.
template <typename Work, typename Apply>
QFuture<void> inBackground(QThreadPool* pool, QObject* context, Work work, Apply apply)
{
    return applyOnNextTurn(QtConcurrent::run(pool, std::move(work)), context, std::move(apply));
}

QString errorText(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const vellumtide::Error*>(&error)) return ours->message();
    return QString::fromUtf8(error.what());
}

QString bytesText(qint64 bytes)
{
    return vellumtide::ByteCountFormatter::string(bytes);
}

template <typename T, typename Keep> QList<T> kept(const QList<T>& list, Keep keep)
{
    QList<T> result;
    for (const T& item : list)
        if (keep(item)) result.append(item);
    return result;
}

// Sizes go through saturatingAdd() because plain signed overflow is undefined in C++. An empty
// list gives 0.
template <typename T, typename Size> qint64 total(const QList<T>& list, Size size)
{
    qint64 sum = 0;
    for (const T& item : list)
        sum = saturatingAdd(sum, size(item));
    return sum;
}

// "2 containers, 1 image and 3 volumes", as the user's language writes a list; empty for no items.
QString countsPhrase(qsizetype containers, qsizetype images, qsizetype volumes)
{
    QStringList parts;
    if (containers > 0) parts << vellumtide::Plural::counted(containers, "container", "containers");
    if (images > 0) parts << vellumtide::Plural::counted(images, "image", "images");
    if (volumes > 0) parts << vellumtide::Plural::counted(volumes, "volume", "volumes");
    return QLocale().createSeparatedList(parts);
}

template <typename T, typename Key> QStringList keysOf(const QList<T>& items, Key key)
{
    QStringList keys;
    for (const T& item : items)
        keys << key(item);
    return keys;
}

void toggle(QSet<QString>& set, const QString& key)
{
    // QSet::remove() tells whether the key was there, so one call both tests and takes it out.
    if (!set.remove(key)) set.insert(key);
}

} // namespace

// What one load found out. At most one of `snapshot` and `error` is set: neither when the engine
// isn't running, the error when reading the snapshot threw.
struct DockerModel::Reading {
    DockerStatus status;
    std::optional<DockerSnapshot> snapshot;
    std::optional<QString> error;
    bool desktopInstalled = false;
};

// Copies of the selected items, so the background run can name and size them without touching the
// model or its snapshot.
struct DockerModel::Removal {
    QList<DockerContainer> containers;
    QList<DockerImage> images;
    QList<DockerVolume> volumes;
};

struct DockerModel::RemovalOutcome {
    qsizetype containers = 0;
    qsizetype images = 0;
    qsizetype volumes = 0;
    qint64 freedBytes = 0;
    QStringList failures;
};

namespace {

// Why docker kept an image whose names it took, as far as the names listed before the removal tell.
QString untaggedWords(const DockerBatchResult& result, const QString& id)
{
    // Three cases: no entry for the id means the remaining names are unknown, so both possible
    // reasons are given; an empty list rules out other names; a filled list is quoted in the
    // message.
    const auto left = result.namesLeft.constFind(id);
    if (left == result.namesLeft.cend())
        return QCoreApplication::translate("DockerModel",
            "untagged only. Docker keeps the image while other images are built on it or it has other names, "
            "so no space was freed.");
    if (left->isEmpty())
        return QCoreApplication::translate("DockerModel",
            "untagged only. Docker keeps the image while other images are built on it, so no space was "
            "freed.");
    return QCoreApplication::translate("DockerModel",
        "untagged only. Docker keeps the image while it has other names (%1), so no space was freed.")
        .arg(QLocale().createSeparatedList(*left));
}

// Counts what a batch removed and words what it didn't: `name: reason`, what an untag left behind, or
// "not removed" when docker neither confirmed nor refused.
template <typename T, typename Key, typename Name, typename Size>
qsizetype tally(const QList<T>& items, const DockerBatchResult& result, Key key, Name name, Size size,
    qint64& freed, QStringList& failures)
{
    // `freed` and `failures` carry on from one batch to the next, while the return value counts
    // this batch only. Take three images: one of 300 bytes succeeded, one was only untagged, one
    // is in neither set nor in `failed`. The result is 1, `freed` grows by 300 and two lines are
    // added, the last ending in "not removed".
    qsizetype removed = 0;
    for (const T& item : items) {
        if (result.succeeded.contains(key(item))) {
            ++removed;
            freed = saturatingAdd(freed, size(item));
        } else if (result.untagged.contains(key(item))) {
            failures << name(item) + QStringLiteral(": ") + untaggedWords(result, key(item));
        } else {
            failures << name(item) + QStringLiteral(": ")
                    + result.failed.value(key(item), QStringLiteral("not removed"));
        }
    }
    return removed;
}

} // namespace

DockerModel::DockerModel(
    ToastCenter* toasts, const QStringList& arguments, DockerModelOptions options, QObject* parent)
    : FeatureLoader(parent)
    , m_toasts(toasts)
    , m_isDryRun(arguments.contains(QStringLiteral("--docker-dry-run")))
    , m_options(std::move(options))
{
    // The token goes into the service options, which every background job copies, so one stop
    // request reaches all of them.
    m_options.service.stop = m_stop.get_token();
    m_pool.setMaxThreadCount(dockerThreads);
}

// The request goes out before the members are destroyed, because a QThreadPool waits for its
// running jobs when it is destroyed. Jobs that watch the token can then end early.
DockerModel::~DockerModel()
{
    m_stop.request_stop();
}

// Writes only a real change and notes it for publish(), so a load that finds everything as before
// sends no signal. It never signals by itself: whoever calls it must call publish() when the
// fields fit together again.
template <typename T> void DockerModel::assign(T& field, const T& value)
{
    if (field == value) return;
    field = value;
    m_changed = true;
}

void DockerModel::publish()
{
    if (!m_changed) return;
    // Cleared before the signal goes out: a slot may call back into the model, and its publish()
    // must not repeat this change, nor may its own change be wiped afterwards.
    m_changed = false;
    Q_EMIT changed();
}

void DockerModel::clearFailures()
{
    assign(m_failures, QStringList {});
    publish();
}

qint64 DockerModel::runningContainerCount() const
{
    if (!m_snapshot) return 0;
    return kept(m_snapshot->containers, [](const DockerContainer& c) { return c.isRunning(); }).size();
}

QList<DockerImage> DockerModel::unusedImages() const
{
    if (!m_snapshot) return {};
    return kept(m_snapshot->images, [](const DockerImage& image) { return image.isUnused(); });
}

qint64 DockerModel::imagesTotalBytes() const
{
    if (!m_snapshot) return 0;
    // A total in the snapshot wins; the sum over the single images is only the fallback.
    if (m_snapshot->imageTotalBytes) return *m_snapshot->imageTotalBytes;
    return total(m_snapshot->images, [](const DockerImage& image) { return image.uniqueBytes; });
}

qint64 DockerModel::volumesTotalBytes() const
{
    if (!m_snapshot) return 0;
    return total(m_snapshot->volumes, [](const DockerVolume& volume) { return volume.sizeBytes; });
}

// The selection is stored as keys and looked up in the current snapshot on each call. The result
// follows the snapshot's order, and a key that is no longer listed yields nothing.
QList<DockerImage> DockerModel::selectedImages() const
{
    if (!m_snapshot) return {};
    return kept(m_snapshot->images,
        [this](const DockerImage& image) { return m_selectedImageIDs.contains(image.id); });
}

QList<DockerContainer> DockerModel::selectedContainers() const
{
    if (!m_snapshot) return {};
    return kept(m_snapshot->containers,
        [this](const DockerContainer& c) { return m_selectedContainerIDs.contains(c.id); });
}

QList<DockerVolume> DockerModel::selectedVolumes() const
{
    if (!m_snapshot) return {};
    return kept(m_snapshot->volumes,
        [this](const DockerVolume& volume) { return m_selectedVolumeNames.contains(volume.name); });
}

// Counts the stored keys, not the entries found in the snapshot, so it can be larger than the
// three lists together until a load has pruned the selection.
qsizetype DockerModel::selectedCount() const
{
    return m_selectedImageIDs.size() + m_selectedContainerIDs.size() + m_selectedVolumeNames.size();
}

qint64 DockerModel::selectedBytes() const
{
    return saturatingAdd(total(selectedImages(), [](const DockerImage& image) { return image.uniqueBytes; }),
        saturatingAdd(total(selectedContainers(), [](const DockerContainer& c) { return c.sizeBytes; }),
            total(selectedVolumes(), [](const DockerVolume& volume) { return volume.sizeBytes; })));
}

bool DockerModel::isDesktopEngine() const
{
#ifdef Q_OS_MACOS
    return true;
#else
    // A running engine answers for itself; otherwise the last load's search for an installed
    // Docker Desktop decides.
    if (m_status && m_status->isRunning()) return m_status->isDesktop();
    return m_desktopInstalled;
#endif
}

// The status cases come first because they explain why there is no snapshot. The general text
// remains for the time before the first load and for a running engine whose snapshot couldn't be
// read.
QString DockerModel::sidebarSubtitle() const
{
    if (m_status && m_status->kind == DockerStatus::Kind::notInstalled) return tr("Not installed");
    if (m_status && m_status->kind == DockerStatus::Kind::notRunning)
        return isDesktopEngine() ? tr("Docker Desktop is not running") : tr("Docker is not running");
    if (m_status && m_status->kind == DockerStatus::Kind::notPermitted) return tr("No access to Docker");
    if (m_status && m_snapshot) return summary(*m_snapshot);
    return tr("Images, containers, volumes");
}

QString DockerModel::summary(const DockerSnapshot& snapshot) const
{
    const qint64 running
        = kept(snapshot.containers, [](const DockerContainer& c) { return c.isRunning(); }).size();
    return tr("%1, %2 running")
        .arg(vellumtide::Plural::counted(snapshot.images.size(), "image", "images"))
        .arg(running);
}

void DockerModel::toggleImage(const DockerImage& image)
{
    toggle(m_selectedImageIDs, image.id);
    // A toggle changes the set in every case, so the change is noted directly, without the
    // comparison in assign().
    m_changed = true;
    publish();
}

void DockerModel::toggleContainer(const DockerContainer& container)
{
    toggle(m_selectedContainerIDs, container.id);
    m_changed = true;
    publish();
}

void DockerModel::toggleVolume(const DockerVolume& volume)
{
    toggle(m_selectedVolumeNames, volume.name);
    m_changed = true;
    publish();
}

// Adds to the selection and keeps what was already ticked. If all unused images are in it,
// assign() sees an equal set and no signal is sent.
void DockerModel::selectUnusedImages()
{
    QSet<QString> selected = m_selectedImageIDs;
    for (const DockerImage& image : unusedImages())
        selected.insert(image.id);
    assign(m_selectedImageIDs, selected);
    publish();
}

QFuture<void> DockerModel::loadPass()
{
    return inBackground(
        &m_pool, this,
        [service = m_options.service, findDesktop = m_options.findDockerDesktop] {
            // Docker Desktop is looked for before the early return, since isDesktopEngine() needs
            // that answer just when the engine isn't running. Without a search function the answer
            // is false.
            Reading reading { DockerService::status(service), std::nullopt, std::nullopt,
                findDesktop && findDesktop().has_value() };
            if (!reading.status.isRunning()) return reading;
            try {
                reading.snapshot = DockerService::snapshot(service);
            } catch (const std::exception& error) {
                // Kept as text in the reading, so a failed snapshot still arrives together with
                // the status.
                reading.error = errorText(error);
            }
            return reading;
        },
        [this](const Reading& reading) { applyReading(reading); });
}

// Takes over a whole reading and signals once at the end, so no listener sees a new status beside
// an old snapshot. Pruning has to follow the snapshot, which it reads. A reading without one,
// after an error or with the engine stopped, therefore empties the selection.
void DockerModel::applyReading(const Reading& reading)
{
    assign(m_status, std::optional(reading.status));
    assign(m_desktopInstalled, reading.desktopInstalled);
    assign(m_snapshot, reading.snapshot);
    assign(m_loadError, reading.error);
    pruneSelection();
    publish();
}

// Keeps a key only if its item is still listed and can still be selected: images and volumes while
// unused, containers while stopped. A container that was ticked and then started elsewhere loses
// its tick at the next load. The new sets are complete before the first assign(), so each lookup
// still sees the old selection.
void DockerModel::pruneSelection()
{
    QSet<QString> images;
    QSet<QString> containers;
    QSet<QString> volumes;
    for (const DockerImage& image : selectedImages())
        if (image.isUnused()) images.insert(image.id);
    for (const DockerContainer& container : selectedContainers())
        if (!container.isRunning()) containers.insert(container.id);
    for (const DockerVolume& volume : selectedVolumes())
        if (volume.isUnused()) volumes.insert(volume.name);
    assign(m_selectedImageIDs, images);
    assign(m_selectedContainerIDs, containers);
    assign(m_selectedVolumeNames, volumes);
}

// Leaves publish() to the caller, so the cleared selection can go out with other changes.
void DockerModel::clearSelection()
{
    assign(m_selectedImageIDs, QSet<QString> {});
    assign(m_selectedContainerIDs, QSet<QString> {});
    assign(m_selectedVolumeNames, QSet<QString> {});
}

// Opens Docker Desktop, waits for the engine and loads. Without a search function or an installed
// application it does nothing. The starting mark stays until the load is through, so the page
// doesn't fall back to "not running" in between.
QFuture<void> DockerModel::startDockerDesktop()
{
    const std::optional<QString> desktop
        = m_options.findDockerDesktop ? m_options.findDockerDesktop() : std::nullopt;
    if (!desktop) return AsyncSteps::done();
    assign(m_isStartingDocker, true);
    publish();
    if (m_options.opener) m_options.opener->openApplication(*desktop);
    return AsyncSteps::sequence(this,
        { [this] { return waitForEngine(); }, [this] { return requestLoad(); },
            [this] {
                assign(m_isStartingDocker, false);
                publish();
                return AsyncSteps::done();
            } });
}

QFuture<void> DockerModel::waitForEngine()
{
    // Shared because each round of checks hands the promise on through lambdas that are copied,
    // and a QPromise can only be moved.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    checkEngineLater(done, m_options.engineChecks);
    return done->future();
}

// Asks for the status after each interval until the engine runs or no checks are left. With 3
// checks and an engine that never comes up, it waits and asks three times, then the call with 0
// finishes the promise. The future ends the same way in both cases, so the load that follows has
// to find out the real state. The next wait begins only after an answer, so two checks never
// overlap within one wait.
void DockerModel::checkEngineLater(const std::shared_ptr<QPromise<void>>& done, int checksLeft)
{
    if (checksLeft <= 0) {
        done->finish();
        return;
    }
    QTimer::singleShot(m_options.engineCheckIntervalMs, this, [this, done, checksLeft] {
        inBackground(
            &m_pool, this, [service = m_options.service] { return DockerService::status(service); },
            [this, done, checksLeft](const DockerStatus& status) {
                if (status.isRunning())
                    done->finish();
                else
                    checkEngineLater(done, checksLeft - 1);
            });
    });
}

QFuture<void> DockerModel::startContainer(const DockerContainer& container)
{
    return changeContainer(container, true);
}

QFuture<void> DockerModel::stopContainer(const DockerContainer& container)
{
    return changeContainer(container, false);
}

// Starts or stops one container. It counts as busy from before the command until after the load,
// so its button shows the spinner instead of offering the old action again while the snapshot is
// out of date.
QFuture<void> DockerModel::changeContainer(const DockerContainer& container, bool start)
{
    m_busyContainerIDs.insert(container.id);
    // A container in transition must not stay in the selection, as only stopped ones may be
    // removed.
    m_selectedContainerIDs.remove(container.id);
    m_changed = true;
    publish();
    const QFuture<void> changed = inBackground(
        &m_pool, this,
        [service = m_options.service, id = container.id, start] {
            return start ? DockerService::startContainers({ id }, service)
                         : DockerService::stopContainers({ id }, service);
        },
        [this, container](const DockerBatchResult& result) {
            // Only a failure replaces the list; after a success earlier failures stay until
            // something else clears them.
            if (const auto failure = result.failed.constFind(container.id); failure != result.failed.cend())
                assign(m_failures, QStringList { container.name + QStringLiteral(": ") + *failure });
            publish();
        });
    // The command is already under way here; the first step merely waits for its future.
    return AsyncSteps::sequence(this,
        { [changed] { return changed; }, [this] { return requestLoad(); },
            [this, id = container.id] {
                m_busyContainerIDs.remove(id);
                m_changed = true;
                publish();
                return AsyncSteps::done();
            } });
}

// Removes the selection, or only says what would go in a dry run. It does nothing with an empty
// selection, during another removal or while any container is being started or stopped. Items and
// bytes are taken before anything changes, so later ticks and loads don't affect this run.
QFuture<void> DockerModel::removeSelected()
{
    if (selectedCount() == 0 || m_isRemoving || !m_busyContainerIDs.isEmpty()) return AsyncSteps::done();
    const Removal removal { selectedContainers(), selectedImages(), selectedVolumes() };
    const qint64 bytes = selectedBytes();
    assign(m_isRemoving, true);
    publish();
    if (m_isDryRun) {
        clearSelection();
        const QString counts
            = countsPhrase(removal.containers.size(), removal.images.size(), removal.volumes.size());
        // Keys that are no longer in the snapshot would make a sentence about nothing.
        if (!counts.isEmpty())
            m_toasts->post(tr("Dry run: would remove %1 and free %2.").arg(counts, bytesText(bytes)),
                ToastCenter::Toast::Style::info);
        assign(m_isRemoving, false);
        publish();
        return AsyncSteps::done();
    }
    // Shared because the steps below are put together before the result exists: the callback fills
    // it and the last step reads it later. A plain captured copy would still be empty.
    auto outcome = std::make_shared<RemovalOutcome>();
    const QFuture<void> removed = inBackground(
        &m_pool, this, [service = m_options.service, removal] { return removeAll(removal, service); },
        [this, outcome](const RemovalOutcome& result) {
            *outcome = result;
            // The selection goes even when some items were refused; those are reported by name in
            // the failures instead.
            clearSelection();
            publish();
        });
    return AsyncSteps::sequence(
        this, { [removed] { return removed; }, [this, outcome] { return finishRemoval(*outcome); } });
}

// Runs on a pool thread and uses nothing but its arguments. Containers go first because Docker
// refuses to remove a volume, and normally an image, that a container still uses. A kind with no
// items is skipped, so no command is run for an empty list.
DockerModel::RemovalOutcome DockerModel::removeAll(
    const Removal& removal, const DockerService::Setup& service)
{
    RemovalOutcome outcome;
    const auto containerID = [](const DockerContainer& container) { return container.id; };
    const auto volumeName = [](const DockerVolume& volume) { return volume.name; };
    if (!removal.containers.isEmpty())
        outcome.containers = tally(
            removal.containers,
            DockerService::removeContainers(keysOf(removal.containers, containerID), service), containerID,
            [](const DockerContainer& container) { return container.name; },
            [](const DockerContainer& container) { return container.sizeBytes; }, outcome.freedBytes,
            outcome.failures);
    if (!removal.images.isEmpty())
        outcome.images = tally(
            removal.images, DockerService::removeImages(removal.images, service),
            [](const DockerImage& image) { return image.id; },
            [](const DockerImage& image) { return image.displayName(); },
            [](const DockerImage& image) { return image.uniqueBytes; }, outcome.freedBytes, outcome.failures);
    if (!removal.volumes.isEmpty())
        outcome.volumes = tally(
            removal.volumes, DockerService::removeVolumes(keysOf(removal.volumes, volumeName), service),
            volumeName, volumeName, [](const DockerVolume& volume) { return volume.sizeBytes; },
            outcome.freedBytes, outcome.failures);
    return outcome;
}

// Loads first and reports afterwards, so the message and the failures appear beside the new lists.
// If nothing was removed there is no toast, only the failures. An empty failure list is assigned
// too, which clears the lines of an earlier run.
QFuture<void> DockerModel::finishRemoval(const RemovalOutcome& outcome)
{
    return AsyncSteps::sequence(this,
        { [this] { return requestLoad(); },
            [this, outcome] {
                assign(m_failures, outcome.failures);
                const QString counts = countsPhrase(outcome.containers, outcome.images, outcome.volumes);
                if (!counts.isEmpty())
                    m_toasts->post(tr("Removed %1, freed %2.").arg(counts, bytesText(outcome.freedBytes))
                            + (isDesktopEngine() ? u' ' + DockerPlatformTexts::spaceGivenBack() : QString()),
                        ToastCenter::Toast::Style::success);
                assign(m_isRemoving, false);
                publish();
                return AsyncSteps::done();
            } });
}

// A second call while one is running does nothing. A dry run sends no command and quotes the
// reclaimable size from the snapshot, or 0 without one.
QFuture<void> DockerModel::pruneBuildCache()
{
    if (m_isPruning) return AsyncSteps::done();
    assign(m_isPruning, true);
    publish();
    if (m_isDryRun) {
        const qint64 reclaimable = m_snapshot ? m_snapshot->buildCache.reclaimableBytes : 0;
        m_toasts->post(tr("Dry run: would clear %1 of build cache.").arg(bytesText(reclaimable)),
            ToastCenter::Toast::Style::info);
        assign(m_isPruning, false);
        publish();
        return AsyncSteps::done();
    }
    // Neither field set means success without a figure; `error` alone tells whether the command
    // failed.
    struct Pruned {
        std::optional<qint64> reclaimed;
        std::optional<QString> error;
    };
    auto pruned = std::make_shared<Pruned>();
    const QFuture<void> done = inBackground(
        &m_pool, this,
        [service = m_options.service] {
            try {
                return Pruned { DockerService::pruneBuildCache(service), std::nullopt };
            } catch (const std::exception& error) {
                return Pruned { std::nullopt, errorText(error) };
            }
        },
        [pruned](const Pruned& result) { *pruned = result; });
    return AsyncSteps::sequence(this,
        { [done] { return done; },
            [this, pruned] {
                // Only a success calls for a new load. After an error the message is merely
                // assigned here; the last step runs in both cases, clears the mark and publishes
                // both together.
                if (!pruned->error) return requestLoad();
                assign(m_failures, QStringList { tr("Build cache: ") + *pruned->error });
                return AsyncSteps::done();
            },
            [this, pruned] {
                if (!pruned->error) finishPruning(pruned->reclaimed);
                assign(m_isPruning, false);
                publish();
                return AsyncSteps::done();
            } });
}

void DockerModel::finishPruning(const std::optional<qint64>& reclaimed)
{
    // Without a total in docker's answer there is no figure to give.
    const QString message = reclaimed ? tr("Cleared the build cache, freed %1.").arg(bytesText(*reclaimed))
                                      : tr("Cleared the build cache.");
    m_toasts->post(message, ToastCenter::Toast::Style::success);
}

} // namespace mossgate
