#include "scan/FolderEntries.h"

#include "scan/DirectoryEntry.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <utility>

namespace vellumtide {

namespace {

// The record getdents64 fills; glibc declares no type for it.
struct KernelDirent {
    ino64_t inode;
    off64_t offset;
    unsigned short length;
    unsigned char type;
    char name[];
};

// The longest record getdents64 gives: its header, a name of NAME_MAX bytes and its end, rounded up to 8.
constexpr long longestRecord = (long(offsetof(KernelDirent, name)) + NAME_MAX + 1 + 7) / 8 * 8;

} // namespace

bool FolderEntries::fillsEachBatch(int fd)
{
    struct statfs info { };
    if (::fstatfs(fd, &info) != 0) return false;
    return info.f_type == EXT4_SUPER_MAGIC || info.f_type == TMPFS_MAGIC;
}

long FolderEntries::readBatch(int fd, char* buffer, std::size_t size)
{
    return ::syscall(SYS_getdents64, fd, buffer, size);
}

FolderEntries::FolderEntries(
    Descriptor folder, char* buffer, std::size_t size, ReadBatch read, bool shortBatchIsLast)
    : m_folder(std::move(folder))
    , m_buffer(buffer)
    , m_size(size)
    , m_read(read)
    , m_shortBatchIsLast(shortBatchIsLast)
{
}

bool FolderEntries::refill()
{
    // A walk asks again after each subfolder it entered late: the end it met stays the end.
    if (!m_folder.isOpen() || m_failed || m_ended) return false;
    m_filled = m_read(m_folder.get(), m_buffer, m_size);
    m_offset = 0;
    if (m_filled < 0) {
        m_failed = true;
        m_error = errno;
        m_filled = 0;
    }
    m_ended = m_filled == 0 || (m_shortBatchIsLast && long(m_size) - m_filled >= longestRecord);
    return m_filled > 0;
}

bool FolderEntries::next(Entry& entry)
{
    for (;;) {
        if (m_offset >= m_filled && !refill()) return false;
        const auto* record = reinterpret_cast<const KernelDirent*>(m_buffer + m_offset);
        m_offset += record->length;
        if (isSelfOrParentName(record->name)) continue;
        entry = { record->name, record->type };
        return true;
    }
}

} // namespace vellumtide
