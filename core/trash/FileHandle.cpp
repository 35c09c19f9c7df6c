/*
 * Pairs a descriptor with errno, so construct it straight after opening.
 */
#include "trash/FileHandle.h"

#include <cerrno>

namespace vellumtide {

FileHandle::FileHandle(int fd)
    : m_fd(fd)
    , m_error(fd < 0 ? errno : 0)
{
}

} // namespace vellumtide
