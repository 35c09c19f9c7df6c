/*
 * Clears two capability bits from the calling thread's effective set on construction and puts the
 * saved word back on destruction. Both must run on the same thread, since capget and capset with
 * pid 0 act on the caller. A refused call on construction leaves a reason and nothing to undo.
 */
#include "support/WithoutReadingRights.h"

#include <cerrno>
#include <cstring>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vellumtide::test {

namespace {

constexpr std::uint32_t readingRights = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);

// The calling thread's capabilities (glibc has no wrapper; libcap is not needed for two bits).
bool capabilities(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3])
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3])
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

WithoutReadingRights::WithoutReadingRights()
{
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    if (!capabilities(data)) {
        m_skipReason = QStringLiteral("capget: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_effective = data[0].effective;
    if ((m_effective & readingRights) == 0) return;
    // Only the effective set loses the bits; they stay in the permitted set, without which the
    // kernel would refuse to raise them again.
    data[0].effective &= ~readingRights;
    if (!setCapabilities(data)) {
        m_skipReason = QStringLiteral("capset: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_taken = true;
}

WithoutReadingRights::~WithoutReadingRights()
{
    if (!m_taken) return;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    if (!capabilities(data)) return;
    data[0].effective = m_effective;
    setCapabilities(data);
}

} // namespace vellumtide::test
