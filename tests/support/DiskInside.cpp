/*
 * Binds a small disk onto the wanted folder. m_point is set only once the bind has succeeded, so
 * it tells both isMounted() and the destructor whether there is something to detach. The bind goes
 * before m_disk does, since members are destroyed after the destructor's body.
 */
#include "support/DiskInside.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace vellumtide::test {

DiskInside::DiskInside(const QString& point)
{
    if (!m_disk.isMounted()) {
        m_skipReason = m_disk.skipReason();
        return;
    }
    const QByteArray native = QFile::encodeName(point);
    if (!QDir().mkpath(point)
        || ::mount(
               QFile::encodeName(m_disk.path()).constData(), native.constData(), nullptr, MS_BIND, nullptr)
            != 0) {
        m_skipReason = QStringLiteral("a disk could not be mounted at %1 (%2)")
                           .arg(point, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_point = native;
}

DiskInside::~DiskInside()
{
    // Detached, so that a descriptor a failed test left open never keeps it mounted.
    if (!m_point.isEmpty()) ::umount2(m_point.constData(), MNT_DETACH);
}

} // namespace vellumtide::test
