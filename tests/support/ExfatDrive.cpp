/*
 * Builds an exFAT file system in a temporary folder from an image file, a loop device and a FUSE
 * mount. The constructor takes these steps in order, and the first one that fails stores its
 * reason in m_skipReason and returns with m_mounted still false. m_loopDevice and m_mounted record
 * how far it got, and the destructor undoes the steps they show.
 */
#include "support/ExfatDrive.h"

#include "support/ToolFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/mount.h>

namespace vellumtide::test {

namespace {
constexpr qint64 kImageBytes = 64 * 1024 * 1024;
constexpr int kToolTimeoutMs = 30000;
} // namespace

ExfatDrive::ExfatDrive(const QString& parent, const QString& folderTemplate)
    : m_dir((parent.isEmpty() ? QDir::tempPath() : parent) + u'/' + folderTemplate)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        m_skipReason = QStringLiteral("FUSE is absent here (no /dev/fuse), so no exFAT drive can be mounted");
        return;
    }
    for (const QString& tool :
        { QStringLiteral("/usr/sbin/mkfs.exfat"), QStringLiteral("/usr/sbin/mount.exfat-fuse") })
        if (!QFileInfo(tool).isExecutable()) {
            m_skipReason
                = tool + QStringLiteral(" is missing: scripts/setup installs exfatprogs and exfat-fuse");
            return;
        }
    const QString image = m_dir.filePath(QStringLiteral("drive.img"));
    const QString mountPoint = path();
    // resize() only sets the length, so where sparse files are supported the 67,108,864 bytes take
    // up space only as they are written.
    QFile file(image);
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(kImageBytes)
        || !QDir().mkpath(mountPoint)) {
        m_skipReason = QStringLiteral("no room for an exFAT image in the temporary folder");
        return;
    }
    file.close();
    if (!run(QStringLiteral("/usr/sbin/mkfs.exfat"), { image })) return;
    // exfat-fuse run as root wants a block device.
    if (!run(systemTool(QStringLiteral("losetup")),
            { QStringLiteral("--find"), QStringLiteral("--show"), image }, &m_loopDevice))
        return;
    // losetup ends the device name with a newline, which would otherwise become part of the
    // argument given to the mount and to losetup -d.
    m_loopDevice = m_loopDevice.trimmed();
    if (!run(QStringLiteral("/usr/sbin/mount.exfat-fuse"), { m_loopDevice, mountPoint })) return;
    m_mounted = true;
}

ExfatDrive::~ExfatDrive()
{
    if (m_mounted) ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    // Tested apart from m_mounted, because a refused mount still leaves a loop device attached.
    if (!m_loopDevice.isEmpty())
        QProcess::execute(systemTool(QStringLiteral("losetup")), { QStringLiteral("-d"), m_loopDevice });
}

QString ExfatDrive::path() const
{
    return m_dir.filePath(QStringLiteral("drive"));
}

// An empty string from runTool() means success; any other becomes the skip reason.
bool ExfatDrive::run(const QString& program, const QStringList& arguments, QString* output)
{
    QByteArray written;
    const QString failure = runTool(program, arguments, kToolTimeoutMs, &written);
    if (output) *output = QString::fromLocal8Bit(written);
    if (!failure.isEmpty()) m_skipReason = QStringLiteral("the exFAT drive could not be made: ") + failure;
    return failure.isEmpty();
}

} // namespace vellumtide::test
