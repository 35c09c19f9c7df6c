#include "scan/SizeCalculator.h"

#include "base/CancellationError.h"
#include "base/Descriptor.h"
#include "base/WalkWitness.h"
#include "scan/FolderEntries.h"
#include "scan/LinkedFile.h"
#include "scan/SizeHelpers.h"
#include "scan/look/FolderWatcher.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace vellumtide::SizeCalculator {

namespace {
constexpr qint64 blockSize = 512;
constexpr quint64 entriesPerStopCheck = 512;

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens a folder without following a link in its last component; empty when it is not a folder
// (a link, a file, gone) or cannot be read.
Descriptor openFolder(int parentFd, const char* name)
{
    return Descriptor(::openat(parentFd, name, folderFlags));
}

bool sameDevice(int fd, int otherFd)
{
    struct stat info {
    }, other {};
    return ::fstat(fd, &info) == 0 && ::fstat(otherFd, &other) == 0 && info.st_dev == other.st_dev;
}

// Nothing, with errno EXDEV, where `child` lies on another device than its parent.
Descriptor onSameDevice(int parentFd, Descriptor child)
{
    if (!child.isOpen() || sameDevice(parentFd, child.get())) return child;
    errno = EXDEV;
    return Descriptor();
}

// A folder below the measured one that is a mount of its own (another file system, or a bind mount of
// any folder) holds data that lies elsewhere, so it opens as nothing: its size is not the item's.
Descriptor openFolderOnSameMount(int parentFd, const char* name)
{
#ifdef Q_OS_LINUX
    open_how how {};
    how.flags = folderFlags;
    how.resolve = RESOLVE_NO_XDEV;
    const int fd = static_cast<int>(::syscall(SYS_openat2, parentFd, name, &how, sizeof how));
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return Descriptor(fd);
#endif
    // Kernels before 5.6, sandboxes that hide the call, other systems: another file system still
    // shows in its device, a bind mount does not.
    return onSameDevice(parentFd, openFolder(parentFd, name));
}

// A subfolder through `opener` where one is given (a test's), which knows another file system by its device
// only.
Descriptor openSubfolder(int parentFd, const char* name, const DirectoryOpener& opener)
{
    if (!opener) return openFolderOnSameMount(parentFd, name);
    return onSameDevice(parentFd, Descriptor(opener(parentFd, name)));
}

std::optional<struct stat> statWithoutFollowing(int parentFd, const char* name)
{
    struct stat info { };
    if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) return std::nullopt;
    return info;
}

// What an entry takes on the disk itself, whatever its kind: a folder's own blocks (ext4 gives every folder
// at least one, a tmpfs none), a long link's target, a file's data. Removing the entry frees them all.
qint64 allocatedBytes(const std::optional<struct stat>& info)
{
    return info ? static_cast<qint64>(info->st_blocks) * blockSize : 0;
}

// A trailing '/' would make the kernel follow a link named by the last component.
QByteArray withoutTrailingSlashes(const QString& path)
{
    QByteArray native = QFile::encodeName(path);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return native;
}

// What helpers measured of the subfolders one folder handed over. It counts only once that folder, and
// every folder above it, was listed to the end: a folder whose listing fails counts nothing below it.
struct HandedOver {
    explicit HandedOver(std::shared_ptr<HandedOver> above)
        : above(std::move(above))
    {
    }

    bool counts() const
    {
        for (const HandedOver* folder = this; folder != nullptr; folder = folder->above.get())
            if (folder->unread) return false;
        return true;
    }

    const std::shared_ptr<HandedOver> above; // the folder above that one, as far as it handed over too
    std::atomic<qint64> bytes = 0;
    std::atomic<bool> unread = false;
    QList<LinkedFile> linked; // under the measurement's mutex
};

// What the parts of one measurement share when helpers take some of its folders over.
struct SharedMeasurement {
    SharedMeasurement(std::stop_token token, FolderEntries::ReadBatch read, DirectoryOpener folderOpener)
        : stop(std::move(token))
        , read(read)
        , opener(std::move(folderOpener))
    {
    }

    std::stop_token stop;
    FolderEntries::ReadBatch read;
    // Whether a batch with room left ends a listing: the measured folder's file system fills each one.
    bool shortBatchIsLast = false;
    DirectoryOpener opener;
    std::mutex mutex;
    std::vector<std::shared_ptr<HandedOver>> handedOver; // under the mutex
    // The files with several links counted so far, when each file counts once; under the mutex.
    std::optional<std::set<std::pair<dev_t, ino_t>>> linkedFiles;
    std::condition_variable partsEnded;
    int runningParts = 0;
    bool cancelled = false;
};

// A folder below the measured one whose own size is wanted too, by the names leading to it.
struct InnerFolder {
    std::vector<QByteArray> components;
    std::optional<Measurement> measured; // set once the walk has measured it
    FolderWatcher* watcher = nullptr; // shown its folders, when not null
    QString path = {};
};

// The inner folders a walk looks out for: those of `candidates` (indexes into `inner`) whose path leads
// through its root, which lies `depth` components below the measured folder.
struct Within {
    std::vector<InnerFolder>* inner = nullptr;
    std::vector<int> candidates;
    size_t depth = 0;
};

// What a watcher of the measured folder at `path` is shown of the folder itself; nothing without one.
std::optional<FolderLook::Folder> watchedRoot(FolderWatcher* watcher, const QString& path)
{
    if (watcher == nullptr) return std::nullopt;
    return FolderLook::Folder { path, QString(), 0 };
}

// A folder the walk shows its watcher: what it is shown, its entries gathered as they are listed; then, once
// it was shown, its subfolders to enter, each with what the watcher is shown of it (nothing where it looks
// no further).
struct WatchedFolder {
    FolderLook::Folder folder;
    std::vector<std::pair<QByteArray, std::optional<FolderLook::Folder>>> later = {};
    size_t next = 0;
    bool shown = false;
};

// What shows a witness the walk of the folder at `path`.
struct Witnessing {
    WalkWitness* witness = nullptr;
    QByteArray path = {};
};

Measurement measureOpened(Descriptor root, std::stop_token stop, SizeHelpers* helpers,
    FolderEntries::ReadBatch read, const DirectoryOpener& opener, Within within, FolderWatcher* watcher,
    std::optional<FolderLook::Folder> watched, bool filesOnce = false, Witnessing witnessing = {});

// Depth-first over a stack of open folders, one descriptor per level, so nothing is looked up by
// path below the root and no entry is stat'ed whose type readdir already told. With helpers, a subfolder
// met while one of them is idle is handed over whole instead of entered. A folder whose listing fails
// part-way counts as one that could not be opened: what was counted in it goes, so a listing cut short
// never passes for a complete one. A folder the watcher is shown is listed to its end before any of its
// subfolders is entered, so that the watcher judges it whole and says which of them it looks into. A witness
// is shown every folder and file by the path the walk keeps for it, and is never walked with helpers.
class TreeWalk {
public:
    TreeWalk(std::stop_token stop, SizeHelpers* helpers, std::shared_ptr<SharedMeasurement> shared,
        Within within = {}, std::shared_ptr<HandedOver> from = {}, FolderWatcher* watcher = nullptr,
        WalkWitness* witness = nullptr)
        : m_stop(std::move(stop))
        , m_helpers(helpers)
        , m_shared(std::move(shared))
        , m_within(std::move(within))
        , m_from(std::move(from))
        , m_watcher(watcher)
        , m_witness(witness)
    {
    }

    qint64 run(
        Descriptor root, std::optional<FolderLook::Folder> watched = std::nullopt, QByteArray path = {})
    {
        const SizeHelpers::Walking walking(m_helpers);
        push(std::move(root), m_within.candidates, std::move(watched), std::move(path));
        FolderEntries::Entry entry {};
        while (!m_open.empty()) {
            FolderEntries& folder = m_open.back();
            if (folder.next(entry)) {
                visit(folder.fd(), entry);
            } else if (!enterLater()) {
                close();
            }
        }
        return m_total;
    }

    // The files with several links the walk counted, one per path.
    QList<LinkedFile>& linked() { return m_linked; }

private:
    void visit(int dirFd, const FolderEntries::Entry& entry)
    {
        if (++m_seen % entriesPerStopCheck == 0 && m_stop.stop_requested()) throw CancellationError();
        if (entry.type == DT_DIR)
            enterOrNote(dirFd, entry.name);
        else if (entry.type == DT_UNKNOWN) // some file systems leave the type to a stat
            visitUntyped(dirFd, entry.name);
        else if (entry.type == DT_REG || entry.type == DT_LNK) { // a long link's target takes a block
            const std::optional<struct stat> info = entry.type == DT_LNK
                ? statWithoutFollowing(dirFd, entry.name)
                : statEntry(dirFd, entry.name);
            m_bytes.back() += fileBytes(info);
            note(entry.name, DirectoryEntry::ofListed(entry.type), info);
        } else {
            // Pipes, sockets and device nodes take no blocks; a witness knows them by their stat.
            if (m_witness) statEntry(dirFd, entry.name);
            note(entry.name, DirectoryEntry::ofListed(entry.type));
        }
    }

    // The stat of the entry `name` of the open folder; a witness is told where the walk stands, and shown the
    // entry, or told it could not be stat'ed.
    std::optional<struct stat> statEntry(int dirFd, const char* name)
    {
        if (!m_witness) return statWithoutFollowing(dirFd, name);
        const QByteArray path = m_paths.back() + '/' + name;
        m_witness->reaching(path);
        struct stat info { };
        if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
            m_witness->unreadable(path, errno);
            return std::nullopt;
        }
        if (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) m_witness->file(info);
        return info;
    }

    void visitUntyped(int dirFd, const char* name)
    {
        const std::optional<struct stat> info = statEntry(dirFd, name);
        if (info && S_ISDIR(info->st_mode)) {
            enterOrNote(dirFd, name);
            return;
        }
        m_bytes.back() += fileBytes(info);
        note(name, info ? DirectoryEntry::ofMode(info->st_mode) : DirectoryEntry::Type::unknown, info);
    }

    // A subfolder of a folder the watcher is shown waits until that folder was listed to its end.
    void enterOrNote(int dirFd, const char* name)
    {
        if (m_watched.back())
            note(name, DirectoryEntry::Type::directory);
        else
            descend(dirFd, name);
    }

    // Gathers an entry of the open folder, when the watcher is shown it, with what its stat gave where the
    // walk made one.
    void note(
        const char* name, DirectoryEntry::Type type, const std::optional<struct stat>& info = std::nullopt)
    {
        std::optional<WatchedFolder>& watched = m_watched.back();
        if (!watched) return;
        std::optional<DirectoryEntry::Seen> seen;
        if (info)
            seen = DirectoryEntry::Seen { info->st_mode, qint64(info->st_size),
                qint64(info->st_mtim.tv_sec) * 1'000'000'000 + info->st_mtim.tv_nsec,
                qint64(info->st_ctim.tv_sec) * 1'000'000'000 + info->st_ctim.tv_nsec };
        watched->folder.entries.push_back({ QByteArray(name), type, seen });
    }

    // Once the open folder, which the watcher is shown, was listed to its end: shows it, then enters its
    // subfolders one at a time. False when nothing is left to enter.
    bool enterLater()
    {
        std::optional<WatchedFolder>& watched = m_watched.back();
        if (!watched) return false;
        if (!watched->shown) {
            watched->shown = true;
            if (m_open.back().failed()) {
                m_watcher->missed(FolderLook::End::unreadable, watched->folder);
                return false;
            }
            watched->folder.fd = m_open.back().fd();
            const bool looksDeeper = m_watcher->listed(watched->folder) == FolderLook::Step::enter;
            watched->folder.fd = -1;
            for (const DirectoryEntry& entry : watched->folder.entries) {
                if (entry.type != DirectoryEntry::Type::directory) continue;
                std::optional<unsigned> marks
                    = looksDeeper ? m_watcher->enter(watched->folder, entry) : std::nullopt;
                watched->later.emplace_back(entry.rawName,
                    marks ? std::optional(watched->folder.child(entry, *marks)) : std::nullopt);
            }
        }
        if (watched->next == watched->later.size()) return false;
        // The level may move once the subfolder is pushed.
        auto [name, child] = std::move(watched->later[watched->next++]);
        descend(m_open.back().fd(), name.constData(), std::move(child));
        return true;
    }

    // Any entry but a folder: a folder is counted by the walk that lists it.
    qint64 fileBytes(const std::optional<struct stat>& info)
    {
        const bool linked = info && info->st_nlink > 1;
        if (m_shared->linkedFiles && linked) {
            std::lock_guard lock(m_shared->mutex);
            if (!m_shared->linkedFiles->insert({ info->st_dev, info->st_ino }).second) return 0;
        }
        const qint64 bytes = allocatedBytes(info);
        if (linked)
            m_linked.append({ quint64(info->st_dev), quint64(info->st_ino), quint64(info->st_nlink), bytes });
        return bytes;
    }

    // Enters a subfolder; one the watcher is shown (`watched`) but the walk cannot enter is told to it,
    // unless it went since its folder was listed.
    void descend(int dirFd, const char* name, std::optional<FolderLook::Folder> watched = std::nullopt)
    {
        QByteArray path;
        if (m_witness) {
            path = m_paths.back() + '/' + name;
            m_witness->reaching(path);
        }
        Descriptor child = openSubfolder(dirFd, name, m_shared->opener);
        if (!child.isOpen()) {
            const int why = errno;
            if (watched && why != ENOENT)
                m_watcher->missed(
                    why == EXDEV ? FolderLook::End::mount : FolderLook::End::unreadable, *watched);
            if (m_witness && why == EXDEV)
                m_witness->passedBy(path);
            else if (m_witness)
                m_witness->unreadable(path, why);
            return;
        }
        if (m_candidates.back().empty()) {
            if (!handOver(child, watched)) push(std::move(child), {}, std::move(watched), std::move(path));
            return;
        }
        descendTowardsInner(std::move(child), name, std::move(watched));
    }

    // Only the walk that started the measurement follows the paths to inner folders, so that each
    // inner folder is measured whole, by one nested measurement, and its size known when it ends.
    void descendTowardsInner(Descriptor child, const char* name, std::optional<FolderLook::Folder> watched)
    {
        const size_t component = m_within.depth + m_open.size() - 1;
        std::vector<int> deeper;
        std::vector<int> reached;
        for (const int index : m_candidates.back()) {
            const std::vector<QByteArray>& path = m_within.inner->at(index).components;
            if (path[component] != name) continue;
            (path.size() == component + 1 ? reached : deeper).push_back(index);
        }
        if (reached.empty()) {
            push(std::move(child), std::move(deeper), std::move(watched));
            return;
        }
        const InnerFolder& inner = m_within.inner->at(reached.front());
        const Measurement measured = measureOpened(std::move(child), m_stop, m_helpers, m_shared->read,
            m_shared->opener, { m_within.inner, std::move(deeper), component + 1 }, inner.watcher,
            watchedRoot(inner.watcher, inner.path), m_shared->linkedFiles.has_value());
        for (const int index : reached)
            m_within.inner->at(index).measured = measured;
        m_bytes.back() += measured.bytes;
        m_linked.append(measured.linked);
    }

    // Each depth lists into a buffer of its own, kept for the whole walk. A witness is shown the folder
    // before it is listed.
    void push(Descriptor folder, std::vector<int> candidates, std::optional<FolderLook::Folder> watched,
        QByteArray path = {})
    {
        const size_t depth = m_open.size();
        if (m_buffers.size() == depth)
            m_buffers.push_back(std::make_unique_for_overwrite<char[]>(FolderEntries::bufferSize));
        m_open.emplace_back(std::move(folder), m_buffers[depth].get(), FolderEntries::bufferSize,
            m_shared->read, m_shared->shortBatchIsLast);
        m_candidates.push_back(std::move(candidates));
        // The folder's own blocks.
        struct stat info { };
        const bool known = ::fstat(m_open.back().fd(), &info) == 0;
        const int statError = known ? 0 : errno;
        m_bytes.push_back(known ? static_cast<qint64>(info.st_blocks) * blockSize : 0);
        m_linkedBefore.push_back(m_linked.size());
        m_handedOver.emplace_back();
        m_watched.push_back(watched ? std::optional(WatchedFolder { std::move(*watched) }) : std::nullopt);
        if (!m_witness) return;
        m_paths.push_back(std::move(path));
        if (known)
            m_witness->folder(m_paths.back(), info);
        else
            m_witness->unreadable(m_paths.back(), statError);
    }

    // The folder on top has been listed: its bytes join its parent's, unless its listing failed.
    void close()
    {
        const bool failed = m_open.back().failed();
        if (m_witness) {
            if (failed) m_witness->unreadable(m_paths.back(), m_open.back().error());
            m_paths.pop_back();
        }
        const qint64 bytes = failed ? 0 : m_bytes.back();
        if (failed && m_handedOver.back()) m_handedOver.back()->unread = true;
        if (failed) m_linked.resize(m_linkedBefore.back());
        m_linkedBefore.pop_back();
        m_open.pop_back();
        m_candidates.pop_back();
        m_bytes.pop_back();
        m_handedOver.pop_back();
        m_watched.pop_back();
        (m_bytes.empty() ? m_total : m_bytes.back()) += bytes;
    }

    bool handOver(Descriptor& folder, std::optional<FolderLook::Folder>& watched);

    // Where the helpers' bytes for the subfolders the open folder at `depth` hands over go, made on its
    // first hand-over together with those of the open folders above it.
    const std::shared_ptr<HandedOver>& handedOverAt(size_t depth)
    {
        std::shared_ptr<HandedOver>& folder = m_handedOver[depth];
        if (folder) return folder;
        folder = std::make_shared<HandedOver>(depth == 0 ? m_from : handedOverAt(depth - 1));
        std::lock_guard lock(m_shared->mutex);
        m_shared->handedOver.push_back(folder);
        return folder;
    }

    std::stop_token m_stop;
    SizeHelpers* m_helpers;
    std::shared_ptr<SharedMeasurement> m_shared;
    Within m_within;
    // The folder that handed this walk's root over, when a helper runs it.
    std::shared_ptr<HandedOver> m_from;
    std::vector<FolderEntries> m_open;
    std::vector<std::unique_ptr<char[]>> m_buffers;
    // Per open folder, the inner folders (indexes into m_within.inner) whose path leads through it.
    std::vector<std::vector<int>> m_candidates;
    // Per open folder, the bytes counted in it so far.
    std::vector<qint64> m_bytes;
    // Per open folder, what helpers measure of the subfolders it handed over; none until it hands one over.
    std::vector<std::shared_ptr<HandedOver>> m_handedOver;
    // Shown the folders at and below the root that it looks into (`m_watched`, per open folder), when not
    // null.
    FolderWatcher* m_watcher = nullptr;
    std::vector<std::optional<WatchedFolder>> m_watched;
    // Shown every folder and file, when not null, with the path of each open folder.
    WalkWitness* m_witness = nullptr;
    std::vector<QByteArray> m_paths;
    // The linked files counted, and per open folder how many of them were counted before it opened.
    QList<LinkedFile> m_linked;
    std::vector<qsizetype> m_linkedBefore;
    qint64 m_total = 0;
    quint64 m_seen = 0;
};

// Measures one handed-over folder on a helper and adds it to what the folder that handed it over gave.
void measurePart(SizeHelpers* helpers, const std::shared_ptr<SharedMeasurement>& shared,
    const std::shared_ptr<HandedOver>& from, Descriptor folder, FolderWatcher* watcher,
    std::optional<FolderLook::Folder> watched)
{
    bool cancelled = false;
    TreeWalk walk(shared->stop, helpers, shared, {}, from, watcher);
    try {
        from->bytes += walk.run(std::move(folder), std::move(watched));
    } catch (const CancellationError&) {
        cancelled = true;
    }
    std::lock_guard lock(shared->mutex);
    from->linked.append(walk.linked());
    shared->cancelled = shared->cancelled || cancelled;
    if (--shared->runningParts == 0) shared->partsEnded.notify_all();
}

bool TreeWalk::handOver(Descriptor& folder, std::optional<FolderLook::Folder>& watched)
{
    if (m_helpers == nullptr || !m_helpers->anyIdle()) return false;
    // A function object must be copyable; the folder is released only once the helper accepted it.
    auto held = std::make_shared<Descriptor>(std::move(folder));
    std::function<void()> part
        = [helpers = m_helpers, shared = m_shared, from = handedOverAt(m_open.size() - 1), held,
              watcher = m_watcher,
              watched] { measurePart(helpers, shared, from, std::move(*held), watcher, watched); };
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->runningParts;
    }
    if (m_helpers->tryHandOver(part)) return true;
    std::lock_guard lock(m_shared->mutex);
    --m_shared->runningParts;
    folder = std::move(*held);
    return false;
}

// Opens the folder to measure; nothing when it is a mount point of its own (a file system mounted there,
// or a bind mount): the data there is not the item's, and trashing it is refused anyway.
Descriptor openMeasuredFolder(const QByteArray& path, const DirectoryOpener& opener)
{
    const qsizetype slash = path.lastIndexOf('/');
    const auto whole = [&] {
        return opener ? Descriptor(opener(AT_FDCWD, path.constData()))
                      : openFolder(AT_FDCWD, path.constData());
    };
    if (slash < 0 || path == "/") return whole();
    const QByteArray parent = slash == 0 ? QByteArray("/") : path.left(slash);
    const Descriptor parentFd(::open(parent.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd.isOpen()) return whole();
    return openSubfolder(parentFd.get(), path.constData() + slash + 1, opener);
}

Measurement measureOpened(Descriptor root, std::stop_token stop, SizeHelpers* helpers,
    FolderEntries::ReadBatch read, const DirectoryOpener& opener, Within within, FolderWatcher* watcher,
    std::optional<FolderLook::Folder> watched, bool filesOnce, Witnessing witnessing)
{
    auto shared = std::make_shared<SharedMeasurement>(stop, read, opener);
    // A walk never crosses into another file system, so the measured folder's answers for all of it.
    shared->shortBatchIsLast = read == FolderEntries::readBatch && FolderEntries::fillsEachBatch(root.get());
    if (filesOnce) shared->linkedFiles.emplace();
    bool cancelled = false;
    Measurement total;
    TreeWalk walk(std::move(stop), helpers, shared, std::move(within), {}, watcher, witnessing.witness);
    try {
        total.bytes = walk.run(std::move(root), std::move(watched), std::move(witnessing.path));
        total.linked = std::move(walk.linked());
    } catch (const CancellationError&) {
        cancelled = true;
    }
    std::unique_lock lock(shared->mutex);
    shared->partsEnded.wait(lock, [&shared] { return shared->runningParts == 0; });
    if (cancelled || shared->cancelled) throw CancellationError();
    for (const std::shared_ptr<HandedOver>& folder : shared->handedOver) {
        if (!folder->counts()) continue;
        total.bytes += folder->bytes;
        total.linked.append(folder->linked);
    }
    return total;
}

// A file or a link given as `of` is measured as itself, linked or not; a folder that could not be opened
// measures nothing.
Measurement measuredFile(const QByteArray& path)
{
    std::optional<struct stat> info = statWithoutFollowing(AT_FDCWD, path.constData());
    if (info && S_ISDIR(info->st_mode)) info.reset();
    Measurement file { allocatedBytes(info) };
    if (file.bytes > 0 && info->st_nlink > 1)
        file.linked.append(
            { quint64(info->st_dev), quint64(info->st_ino), quint64(info->st_nlink), file.bytes });
    return file;
}

// How a measurement reads: its seams, and what rides on it.
struct Reading {
    FolderEntries::ReadBatch read = FolderEntries::readBatch;
    DirectoryOpener opener = {};
    FolderWatcher* watcher = nullptr; // shown the measured folder
    bool filesOnce = false;
    WalkWitness* witness = nullptr; // shown every folder and file, without helpers
};

Measurement measure(const QString& of, std::stop_token stop, SizeHelpers* helpers,
    const Reading& reading = {}, Within within = {})
{
    const QByteArray path = withoutTrailingSlashes(of);
    if (reading.witness) reading.witness->reaching(path);
    Descriptor root = openMeasuredFolder(path, reading.opener);
    if (!root.isOpen()) {
        if (reading.witness) reading.witness->passedBy(path);
        return measuredFile(path);
    }
    return measureOpened(std::move(root), std::move(stop), helpers, reading.read, reading.opener,
        std::move(within), reading.watcher, watchedRoot(reading.watcher, QFile::decodeName(path)),
        reading.filesOnce, { reading.witness, path });
}

// The names that lead from `of` down to `folder`; nothing when it does not lie below `of`.
std::optional<std::vector<QByteArray>> componentsBelow(const QByteArray& of, const QString& folder)
{
    const QByteArray path = withoutTrailingSlashes(folder);
    if (!path.startsWith(of + '/') || path.size() == of.size() + 1) return std::nullopt;
    std::vector<QByteArray> components;
    for (const QByteArray& name : path.mid(of.size() + 1).split('/'))
        if (!name.isEmpty() && name != ".") components.push_back(name);
    if (std::find(components.cbegin(), components.cend(), QByteArray("..")) != components.cend())
        return std::nullopt;
    return components;
}

} // namespace

qint64 size(const QString& of, std::stop_token stop)
{
    return measure(of, std::move(stop), nullptr).bytes;
}

Measurement measurement(const QString& of, std::stop_token stop)
{
    return measure(of, std::move(stop), nullptr);
}

qint64 sizeCountingFilesOnce(const QString& of, std::stop_token stop)
{
    return measure(of, std::move(stop), nullptr, { .filesOnce = true }).bytes;
}

qint64 size(const QString& of, SizeHelpers& helpers, std::stop_token stop)
{
    return measure(of, std::move(stop), &helpers).bytes;
}

Measurement measurement(const QString& of, SizeHelpers& helpers, std::stop_token stop)
{
    return measure(of, std::move(stop), &helpers);
}

Measurement measurement(const QString& of, SizeHelpers& helpers, std::stop_token stop, FolderWatcher* watcher,
    const DirectoryOpener& opener)
{
    return measure(of, std::move(stop), &helpers, { .opener = opener, .watcher = watcher });
}

Measurement measurement(const QString& of, std::stop_token stop, FolderWatcher* watcher, WalkWitness& witness)
{
    return measure(of, std::move(stop), nullptr, { .watcher = watcher, .witness = &witness });
}

qint64 size(const QString& of, FolderEntries::ReadBatch read, SizeHelpers& helpers)
{
    return measure(of, {}, &helpers, { .read = read }).bytes;
}

QList<qint64> sizes(const QString& of, const QStringList& inside, SizeHelpers& helpers, std::stop_token stop)
{
    QList<qint64> bytes;
    for (const Measurement& measured : measurements(of, inside, helpers, std::move(stop)))
        bytes.append(measured.bytes);
    return bytes;
}

QList<Measurement> measurements(const QString& of, const QStringList& inside, SizeHelpers& helpers,
    std::stop_token stop, const QList<FolderWatcher*>& watchers, const DirectoryOpener& opener)
{
    const QByteArray root = withoutTrailingSlashes(of);
    const auto watcherOf
        = [&watchers](qsizetype index) { return index < watchers.size() ? watchers[index] : nullptr; };
    std::vector<InnerFolder> inner;
    std::vector<int> below;
    std::vector<int> indexOf;
    for (qsizetype index = 0; index < inside.size(); ++index) {
        std::optional<std::vector<QByteArray>> components = componentsBelow(root, inside[index]);
        indexOf.push_back(components ? static_cast<int>(inner.size()) : -1);
        if (!components) continue;
        below.push_back(static_cast<int>(inner.size()));
        inner.push_back({ std::move(*components), std::nullopt, watcherOf(index),
            QFile::decodeName(withoutTrailingSlashes(inside[index])) });
    }
    QList<Measurement> result { measure(of, stop, &helpers, { .opener = opener }, { &inner, below, 0 }) };
    // What the walk did not reach as a folder (a file, a link, a folder gone) measures on its own.
    for (qsizetype index = 0; index < inside.size(); ++index) {
        const int found = indexOf[static_cast<size_t>(index)];
        const std::optional<Measurement> measured
            = found >= 0 ? inner[static_cast<size_t>(found)].measured : std::nullopt;
        result.append(measured
                ? *measured
                : measure(inside[index], stop, &helpers, { .opener = opener, .watcher = watcherOf(index) }));
    }
    return result;
}

} // namespace vellumtide::SizeCalculator
