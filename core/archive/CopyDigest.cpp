/*
 * Digests a tree by turning each item into short records whose hashes are summed: one sum for
 * paths, kinds and link texts, one for permission bits and one for file hashes. In ofTree the
 * calling thread walks the tree, adds the items and queues the regular files, while up to four
 * reader threads take files from the queue and hash them. A mutex guards the digest they share. A
 * failure or a stop request closes the queue and ends both sides, and the digest is returned only
 * after the readers have been joined.
 */
#include "archive/CopyDigest.h"

#include "archive/KeptModes.h"
#include "archive/Sha256.h"
#include "base/CancellationError.h"
#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/Error.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vellumtide {

namespace {

constexpr qint64 kReportStep = 8 * 1024 * 1024;
constexpr size_t kBufferSize = 1024 * 1024;
constexpr unsigned kMostReaders = 4;
constexpr size_t kQueuedFiles = 1024;

char kindOf(mode_t mode)
{
    // An item of a kind without a letter is recorded as '?', so it still counts in the sums.
    const char kind = KeptModes::kindOf(mode);
    return kind != 0 ? kind : '?';
}

QString shown(const QByteArray& relativePath)
{
    return relativePath.isEmpty() ? QStringLiteral("The folder itself") : QFile::decodeName(relativePath);
}

// Counts hashed bytes across the readers and passes them on in steps.
class HashedBytes {
public:
    explicit HashedBytes(const CopyDigest::Hashed& report)
        : m_report(report)
    {
    }
    void add(qint64 bytes)
    {
        if (!m_report) return;
        const std::lock_guard lock(m_mutex);
        m_total += bytes;
        // The report is made under the lock, so totals arrive one at a time and rising, but a slow
        // receiver holds up the readers. With full 1 MiB reads, a 20 MiB tree reports 8 and 16
        // MiB; the last 4 MiB go unreported.
        if (m_total - m_reported < kReportStep) return;
        m_reported = m_total;
        m_report(m_total);
    }

private:
    const CopyDigest::Hashed& m_report;
    std::mutex m_mutex;
    qint64 m_total = 0;
    qint64 m_reported = 0;
};

QByteArray hashFile(const WalkItem& item, char* buffer, std::stop_token stop, HashedBytes& hashed)
{
    // O_NOFOLLOW refuses a link put in the file's place since the walk saw it, and O_NONBLOCK
    // keeps the open from waiting for a writer if a FIFO is there now.
    const Descriptor fd(
        ::open(item.path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const auto cannotRead = [&item](int code) {
        return Error(QStringLiteral("Cannot read %1: %2").arg(item.displayPath(), errnoText(code)));
    };
    if (!fd.isOpen()) throw cannotRead(errno);
    Sha256 sha;
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, kBufferSize);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            throw cannotRead(errno);
        }
        sha.add(buffer, size_t(count));
        hashed.add(count);
        // Checked after each read, so a stop waits for at most one more buffer of a large file.
        if (stop.stop_requested()) throw CancellationError();
    }
    return sha.result();
}

// Files the walk has found and no reader has taken yet. The walk waits while it is full, so that what
// is held stays the same however many files the tree has.
class FileQueue {
public:
    // Waits for room; false once the queue is closed.
    bool push(WalkItem item)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_closed || m_items.size() < kQueuedFiles; });
        if (m_closed) return false;
        m_items.push_back(std::move(item));
        m_filled.notify_one();
        return true;
    }
    // Waits for a file; nothing once the queue is closed and empty.
    std::optional<WalkItem> pop()
    {
        std::unique_lock lock(m_mutex);
        m_filled.wait(lock, [this] { return m_closed || !m_items.empty(); });
        // Files still queued when close() is called are handed out first, which lets the readers
        // finish the queue after the walk has ended.
        if (m_items.empty()) return std::nullopt;
        WalkItem item = std::move(m_items.front());
        m_items.pop_front();
        m_room.notify_one();
        return item;
    }
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_room.notify_all();
        m_filled.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_room;
    std::condition_variable m_filled;
    std::deque<WalkItem> m_items;
    bool m_closed = false;
};

// The first failure among the threads of one digest, thrown once they are all done.
class FirstFailure {
public:
    void keep(std::exception_ptr failure)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_failure) m_failure = std::move(failure);
    }
    void rethrow() const
    {
        // Takes no lock, so it may run only after the threads that call keep() have been joined.
        if (m_failure) std::rethrow_exception(m_failure);
    }

private:
    std::mutex m_mutex;
    std::exception_ptr m_failure;
};

QByteArray itemRecord(const QByteArray& relativePath, const ItemDigest& item)
{
    // A link "a" to "b" gives "l a", a NUL and "b"; no path contains a NUL, so path and content
    // cannot run into each other. The brackets matter: kind + ' ' alone would add two chars as
    // numbers. A regular file's content must still be empty here, or its hash would enter the sum
    // of names.
    return item.kind + (' ' + relativePath) + '\0' + item.content;
}

QByteArray modeRecord(const QByteArray& relativePath, const ItemDigest& item)
{
    return "m " + QByteArray::number(item.mode, 8) + ' ' + relativePath;
}

QByteArray fileHashRecord(const QByteArray& relativePath, const QByteArray& hash)
{
    return "h " + relativePath + '\0' + hash;
}

} // namespace

ItemDigest ItemDigest::of(const WalkItem& item)
{
    ItemDigest digest { kindOf(item.info.st_mode), 0, {} };
    if (digest.kind == 'l')
        digest.content = FolderWalk::linkText(item);
    else
        digest.mode = int(item.info.st_mode & 07777);
    if (digest.kind == 'f') digest.size = qint64(item.info.st_size);
    return digest;
}

CopyDigest::CopyDigest(Detail detail)
    : m_listed(detail == Detail::Items)
{
}

void CopyDigest::add(const QByteArray& relativePath, const ItemDigest& item)
{
    m_shape.add(itemRecord(relativePath, item));
    m_modes.add(modeRecord(relativePath, item));
    // A path added twice counts twice in the sums, while the list keeps only the later item.
    if (m_listed) m_items.insert(relativePath, item);
}

void CopyDigest::addFileHash(const QByteArray& relativePath, const QByteArray& hash)
{
    m_hashes.add(fileHashRecord(relativePath, hash));
    if (!m_listed) return;
    const auto item = m_items.find(relativePath);
    // Fills in only an item that is already listed, so a listing digest needs the item before its
    // hash.
    if (item != m_items.end() && item->kind == 'f') item->content = hash;
}

void CopyDigest::add(const WalkItem& item, const DestinationDrive& drive)
{
    if (!drive.holds(item)) return;
    // The top folder, whose relative path is empty, goes into the sums but not into the measure.
    if (!item.relativePath.isEmpty()) m_measure.count(item, drive);
    add(item.relativePath, ItemDigest::of(item));
    if (m_listed && S_ISREG(item.info.st_mode) && item.info.st_nlink > 1)
        m_names[{ quint64(item.info.st_dev), quint64(item.info.st_ino) }].append(item.relativePath);
}

QList<QList<QByteArray>> CopyDigest::sharedFiles() const
{
    QList<QList<QByteArray>> groups;
    for (QList<QByteArray> names : m_names) {
        // A file whose other names lie outside the tree has a link count above one but a single
        // name here. Sorting makes the result independent of the hash table's order.
        if (names.size() < 2) continue;
        std::sort(names.begin(), names.end());
        groups.append(names);
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

CopyDigest CopyDigest::ofTree(const QString& folder, std::stop_token stop, const DirectoryOpener& opener,
    const Hashed& hashed, Detail detail, const DestinationDrive& drive)
{
    CopyDigest digest(detail);
    std::mutex digestMutex;
    FileQueue files;
    std::stop_source halt;
    FirstFailure failure;
    const auto stopAll = [&] {
        halt.request_stop();
        files.close();
    };
    // Runs stopAll at once if a stop was already requested. It is declared after the queue and the
    // stop source, so it is unregistered before they are destroyed.
    const std::stop_callback follow(stop, stopAll);
    HashedBytes progress(hashed);
    // A digest that only sums takes each reader's hashes into a part of its own, without waiting for
    // the others, and adds the parts up at the end; one that lists its items is written by one at a time.
    const auto read = [&] {
        const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        CopyDigest part;
        try {
            while (const std::optional<WalkItem> file = files.pop()) {
                const QByteArray hash = hashFile(*file, buffer.get(), halt.get_token(), progress);
                if (!digest.m_listed) {
                    part.addFileHash(file->relativePath, hash);
                    continue;
                }
                const std::lock_guard lock(digestMutex);
                digest.addFileHash(file->relativePath, hash);
            }
        } catch (...) {
            // The failure is kept before the others are stopped; otherwise a CancellationError
            // raised by that stop could be taken for the first failure.
            failure.keep(std::current_exception());
            stopAll();
        }
        const std::lock_guard lock(digestMutex);
        digest.m_hashes.merge(part.m_hashes);
    };
    // A folder is added once it has been left, as a copy adds it once its mode is set.
    const auto enter = [&](const WalkItem& item) {
        if (item.isFolder() || !drive.holds(item)) return;
        {
            const std::lock_guard lock(digestMutex);
            digest.add(item, drive);
        }
        // The item is added above before its file is queued, because a reader may bring the hash
        // right away. A closed queue means a stop or a reader's failure, and the throw ends the
        // walk.
        if (S_ISREG(item.info.st_mode) && !files.push(item)) throw CancellationError();
    };
    const auto leave = [&](const WalkItem& item) {
        const std::lock_guard lock(digestMutex);
        digest.add(item, drive);
    };
    {
        std::vector<std::jthread> readers;
        // hardware_concurrency() may return 0, which becomes 1 reader; 16 becomes 4.
        const unsigned count = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMostReaders);
        for (unsigned i = 0; i < count; ++i)
            readers.emplace_back(read);
        try {
            FolderWalk::walk(folder, opener, halt.get_token(), enter, leave);
        } catch (...) {
            failure.keep(std::current_exception());
            stopAll();
        }
        // Without this the readers would wait for more files after a complete walk, and leaving
        // the block, which joins them, would never end.
        files.close();
    }
    // A requested stop takes precedence over any failure kept, and over a digest that was
    // completed meanwhile.
    if (stop.stop_requested()) throw CancellationError();
    failure.rethrow();
    return digest;
}

CopyDigest CopyDigest::listingOf(const QString& folder, std::stop_token stop, const DirectoryOpener& opener)
{
    // No file hash is added, so compare this with a full digest through sameItemsAs; sameAs would
    // also weigh the hashes.
    CopyDigest listing(Detail::Items);
    FolderWalk::walk(
        folder, opener, stop,
        [&listing](const WalkItem& item) {
            if (!item.isFolder()) listing.add(item);
        },
        [&listing](const WalkItem& item) { listing.add(item); });
    return listing;
}

std::optional<QString> CopyDigest::differenceFrom(const CopyDigest& copy, bool withModes) const
{
    if (sameAs(copy, withModes)) return std::nullopt;
    // Paths in both trees appear twice, which is harmless, as a matching item just passes twice.
    // The top folder's empty path sorts first.
    QList<QByteArray> paths = m_items.keys() + copy.m_items.keys();
    std::sort(paths.begin(), paths.end());
    for (const QByteArray& path : paths) {
        const auto original = m_items.constFind(path);
        const auto copied = copy.m_items.constFind(path);
        if (copied == copy.m_items.cend()) return shown(path) + QStringLiteral(" is missing from the copy");
        if (original == m_items.cend())
            return shown(path) + QStringLiteral(" is in the copy but not in the original");
        // Kind is compared before content, since content is a hash for a file but a text for a
        // link.
        if (original->kind != copied->kind)
            return shown(path) + QStringLiteral(" is another kind of item in the copy");
        if (original->content != copied->content)
            return shown(path) + QStringLiteral(" differs from the original");
        if (withModes && original->mode != copied->mode)
            return shown(path) + QStringLiteral(" has other permissions in the copy");
    }
    // Every listed item matches although the sums differ, for example when a hash was added under
    // a path that lists no regular file: addFileHash sums it but stores it nowhere.
    return QStringLiteral("The copy holds a file hash that belongs to no file of it");
}

} // namespace vellumtide
