#include "base/Descriptor.h"

#include <unistd.h>

namespace vellumtide {

void Descriptor::reset(int fd)
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

} // namespace vellumtide
