/*
 * Ends ownership of a descriptor, ignoring or reporting the result of the close.
 */
#include "base/Descriptor.h"

#include <cerrno>
#include <unistd.h>

namespace vellumtide {

void Descriptor::reset(int fd)
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

int Descriptor::close()
{
    if (m_fd < 0) return 0;
    // m_fd is already -1 here, so the destructor closes nothing again.
    const int result = ::close(std::exchange(m_fd, -1));
    return result == 0 ? 0 : errno;
}

} // namespace vellumtide
