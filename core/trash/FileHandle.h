#pragma once

#include <utility>

namespace vellumtide {

// Owns one open file descriptor and closes it when it goes; move-only. An invalid handle (-1) holds
// the errno value of the open that failed.
class FileHandle {
public:
    FileHandle() = default;
    // Takes `fd` as an open call returned it: -1 records the current errno.
    explicit FileHandle(int fd);
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
        , m_error(other.m_error)
    {
    }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool isValid() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    int error() const { return m_error; } // why the open failed; 0 for a valid handle

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace vellumtide
