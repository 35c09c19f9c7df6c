#include "archive/CopyDigest.h"

#include "archive/FolderCopy.h"
#include "archive/Sha256.h"
#include "base/CancellationError.h"
#include "base/Error.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vellumtide {

namespace {

constexpr qint64 kReportStep = 8 * 1024 * 1024;
constexpr size_t kBufferSize = 1024 * 1024;
constexpr unsigned kMostReaders = 4;

char kindOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return 'd';
    case S_IFREG:
        return 'f';
    case S_IFLNK:
        return 'l';
    case S_IFIFO:
        return 'p';
    default:
        return '?';
    }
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
    const int fd = ::open(item.path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const auto cannotRead = [&item](int code) {
        return Error(
            QStringLiteral("Cannot read %1: %2").arg(item.displayPath(), FolderWalk::describeError(code)));
    };
    if (fd < 0) throw cannotRead(errno);
    Sha256 sha;
    for (;;) {
        const ssize_t count = ::read(fd, buffer, kBufferSize);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            throw cannotRead(code);
        }
        sha.add(buffer, size_t(count));
        hashed.add(count);
        if (stop.stop_requested()) {
            ::close(fd);
            throw CancellationError();
        }
    }
    ::close(fd);
    return sha.result();
}

// Hashes `files` on a few threads; the first failure stops the others and is thrown.
std::vector<QByteArray> hashFiles(
    const std::vector<WalkItem>& files, std::stop_token stop, HashedBytes& hashed)
{
    std::vector<QByteArray> hashes(files.size());
    std::atomic<size_t> next = 0;
    std::stop_source failed;
    std::mutex errorMutex;
    std::exception_ptr error;
    const auto read = [&] {
        const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        try {
            for (size_t i = next++; i < files.size() && !failed.stop_requested(); i = next++) {
                if (stop.stop_requested()) throw CancellationError();
                hashes[i] = hashFile(files[i], buffer.get(), stop, hashed);
            }
        } catch (...) {
            const std::lock_guard lock(errorMutex);
            if (!error) error = std::current_exception();
            failed.request_stop();
        }
    };
    const unsigned readers = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMostReaders);
    {
        std::vector<std::jthread> others;
        for (unsigned i = 1; i < std::min<size_t>(readers, files.size()); ++i)
            others.emplace_back(read);
        read();
    }
    if (error) std::rethrow_exception(error);
    return hashes;
}

} // namespace

ItemDigest ItemDigest::of(const WalkItem& item)
{
    ItemDigest digest { kindOf(item.info.st_mode), 0, {} };
    if (digest.kind == 'l')
        digest.content = FolderWalk::linkText(item);
    else
        digest.mode = int(item.info.st_mode & 07777);
    return digest;
}

void CopyDigest::add(const QByteArray& relativePath, ItemDigest item)
{
    m_items.insert(relativePath, std::move(item));
}

void CopyDigest::setFileHash(const QByteArray& relativePath, const QByteArray& hash)
{
    const auto item = m_items.find(relativePath);
    if (item != m_items.end() && item->kind == 'f') item->content = hash;
}

void CopyDigest::add(const WalkItem& item, const QByteArray& fileHash)
{
    if (!FolderCopy::isCopied(item)) return;
    if (!item.relativePath.isEmpty()) m_measure.count(item);
    ItemDigest digest = ItemDigest::of(item);
    digest.content += fileHash;
    add(item.relativePath, std::move(digest));
}

CopyDigest CopyDigest::ofTree(
    const QString& folder, std::stop_token stop, const DirectoryOpener& opener, const Hashed& hashed)
{
    CopyDigest digest;
    std::vector<WalkItem> files;
    // A folder is added once it has been left, as a copy adds it once its mode is set.
    const auto enter = [&](const WalkItem& item) {
        if (S_ISREG(item.info.st_mode))
            files.push_back(item);
        else if (!item.isFolder())
            digest.add(item);
    };
    const auto leave = [&](const WalkItem& item) { digest.add(item); };
    FolderWalk::walk(folder, opener, stop, enter, leave);
    HashedBytes progress(hashed);
    const std::vector<QByteArray> hashes = hashFiles(files, stop, progress);
    for (size_t i = 0; i < files.size(); ++i)
        digest.add(files[i], hashes[i]);
    return digest;
}

std::optional<QString> CopyDigest::differenceFrom(const CopyDigest& copy) const
{
    if (m_items == copy.m_items) return std::nullopt;
    QList<QByteArray> paths = m_items.keys() + copy.m_items.keys();
    std::sort(paths.begin(), paths.end());
    for (const QByteArray& path : paths) {
        const auto original = m_items.constFind(path);
        const auto copied = copy.m_items.constFind(path);
        if (copied == copy.m_items.cend()) return shown(path) + QStringLiteral(" is missing from the copy");
        if (original == m_items.cend())
            return shown(path) + QStringLiteral(" is in the copy but not in the original");
        if (original->kind != copied->kind)
            return shown(path) + QStringLiteral(" is another kind of item in the copy");
        if (original->content != copied->content)
            return shown(path) + QStringLiteral(" differs from the original");
        if (original->mode != copied->mode)
            return shown(path) + QStringLiteral(" has other permissions in the copy");
    }
    return std::nullopt;
}

} // namespace vellumtide
