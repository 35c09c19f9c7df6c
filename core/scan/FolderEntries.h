#pragma once

#include "base/Descriptor.h"

#include <cstddef>

namespace vellumtide {

// The entries of one open folder, read straight from the kernel in large batches into a buffer the caller
// lends: one call lists most folders, and no allocation or descriptor check is made per folder, which
// readdir's stream would cost on every one of the hundreds of thousands a scan opens. Owns the descriptor;
// move-only. Linux only (getdents64).
class FolderEntries {
public:
    struct Entry {
        const char* name;
        unsigned char type; // DT_REG, DT_DIR, DT_UNKNOWN…
    };

    // Reads the next batch of records of the folder `fd` into `buffer`: their length in bytes, 0 at the
    // end, -1 with errno set when reading failed.
    using ReadBatch = long (*)(int fd, char* buffer, std::size_t size);

    // getdents64.
    static long readBatch(int fd, char* buffer, std::size_t size);

    // Whether the file system of the open folder `fd` gives, from getdents64, as many records as fit in each
    // batch (ext4, tmpfs): a batch that leaves room for the longest record is then the folder's last, and
    // no call is made to hear the end. Network and FUSE file systems give what one reply held.
    static bool fillsEachBatch(int fd);

    // Takes `folder` (an open folder, or none for an empty listing) and lists into `buffer`, which must
    // outlive the listing and serve no other listing meanwhile. `read` is the seam through which tests
    // make a listing fail part-way. With `shortBatchIsLast`, a batch that leaves room for the longest
    // record ends the listing (see fillsEachBatch).
    FolderEntries(Descriptor folder, char* buffer, std::size_t size, ReadBatch read = readBatch,
        bool shortBatchIsLast = false);

    int fd() const { return m_folder.get(); }

    // The next entry but "." and ".."; false at the end of the folder or once reading it failed.
    bool next(Entry& entry);

    // Whether reading the folder failed (EIO on a failing disk, a folder removed meanwhile on some file
    // systems…): the entries given were then not all of it, however many came before.
    bool failed() const { return m_failed; }

    // Why reading the folder failed (the errno value); 0 while it has not.
    int error() const { return m_error; }

    // A buffer size that lists a folder of a few hundred entries in one call.
    static constexpr std::size_t bufferSize = 32 * 1024;

private:
    bool refill();

    Descriptor m_folder;
    char* m_buffer = nullptr;
    std::size_t m_size = 0;
    ReadBatch m_read = readBatch;
    long m_filled = 0;
    long m_offset = 0;
    bool m_shortBatchIsLast = false;
    bool m_failed = false;
    int m_error = 0;
    bool m_ended = false;
};

} // namespace vellumtide
