#include "trash/FileHandle.h"

#include <cerrno>
#include <unistd.h>

namespace vellumtide {

FileHandle::FileHandle(int fd)
    : m_fd(fd)
    , m_error(fd < 0 ? errno : 0)
{
}

FileHandle::~FileHandle()
{
    if (m_fd >= 0) ::close(m_fd);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
    }
    return *this;
}

} // namespace vellumtide
