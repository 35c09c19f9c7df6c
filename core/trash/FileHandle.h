#pragma once

#include "base/Descriptor.h"

namespace vellumtide {

// An open file descriptor, closed when it goes, or why it could not be opened; move-only. An invalid
// handle holds the errno value of the open that failed.
class FileHandle {
public:
    FileHandle() = default;
    // Takes `fd` as an open call returned it: -1 records the current errno.
    explicit FileHandle(int fd);

    bool isValid() const { return m_fd.isOpen(); }
    int get() const { return m_fd.get(); }
    int error() const { return m_error; } // why the open failed; 0 for a valid handle

private:
    Descriptor m_fd;
    int m_error = 0;
};

} // namespace vellumtide
