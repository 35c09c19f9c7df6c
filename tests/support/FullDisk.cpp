/*
 * Mounts a size-limited tmpfs over a temporary folder and uses it up with a filler file. Only a
 * mounted disk has the limit: without the mount, path() is a plain folder on the host's own file
 * system, so callers check isMounted() before fill(). release() deletes the filler, after which
 * fill() can be called again.
 */
#include "support/FullDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vellumtide::test {

FullDisk::FullDisk(qint64 capacity)
    : m_dir(QDir::tempPath() + QStringLiteral("/mossgate-fulldisk-XXXXXX"))
{
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder to mount a small disk on");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(capacity) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.constData())
        != 0) {
        m_skipReason = QStringLiteral("a small tmpfs could not be mounted to play a full disk (%1)")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

FullDisk::~FullDisk()
{
    // Detached, so that a descriptor a failed test left open never keeps the disk mounted.
    if (m_mounted) ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

bool FullDisk::makeReadOnly()
{
    // A remount replaces the mount's flags, so nosuid and nodev are named again to keep them.
    return m_mounted
        && ::mount(nullptr, QFile::encodeName(path()).constData(), nullptr,
               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
        == 0;
}

QString FullDisk::path() const
{
    return m_dir.path();
}

QString FullDisk::filePath(const QString& relative) const
{
    return m_dir.filePath(relative);
}

QString FullDisk::fillerPath() const
{
    return filePath(QStringLiteral(".filler"));
}

bool FullDisk::fill()
{
    const int fd = ::open(
        QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'x');
    int error = 0;
    // Whole blocks first, then single bytes for what is left of a part-filled page.
    for (qsizetype size : { block.size(), qsizetype(1) }) {
        // A short write counts as progress and the loop goes on; only an error other than EINTR
        // ends a pass. The default 512 KiB holds 128 blocks of 4096 bytes, less what the test's
        // files already take.
        for (;;) {
            if (::write(fd, block.constData(), static_cast<size_t>(size)) >= 0) continue;
            error = errno;
            if (error != EINTR) break;
        }
    }
    ::close(fd);
    // Holds the error that ended the single-byte pass, so true means that not even one more byte
    // fitted.
    return error == ENOSPC;
}

void FullDisk::release()
{
    QFile::remove(fillerPath());
}

} // namespace vellumtide::test
