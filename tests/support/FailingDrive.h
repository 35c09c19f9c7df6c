#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vellumtide::test {

// A drive whose writes fail with EIO on demand, as a dying disk or a stick pulled half-way does: a FUSE file
// system of our own (tests/helpers/failing_drive.py, over python3-fusepy) that passes every call through to
// a folder behind it, except the calls it is told to fail. The kernel here has no device-mapper, whose
// error target would do the same below a real file system. Where FUSE or the module is missing, the drive is
// not mounted and skipReason() says why for MOSSGATE_SKIP_WHEN_REFUSED. Unmounted when it goes.
//
//     FailingDrive drive;
//     if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
//     drive.failOn({ "fsync", "rename:node_modules" }); // from here on these calls fail with EIO
//     drive.heal();                                      // and from here on nothing fails
class FailingDrive {
public:
    // Mounted as "drive" in a new folder inside `parent` (the temporary folder unless given).
    explicit FailingDrive(const QString& parent = {});
    ~FailingDrive();
    FailingDrive(const FailingDrive&) = delete;
    FailingDrive& operator=(const FailingDrive&) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    QString path() const; // the mount point, without a trailing '/'

    // The calls that fail from now on, each a name (write, fsync, flush for a close, rename, create, mkdir,
    // link, symlink, chmod for a change of mode or owner, setxattr, unlink, rmdir), alone or as
    // "name:text" for only the paths on the drive that hold `text`. Replaces what was asked before.
    void failOn(const QStringList& calls);
    // Every call goes through again, as after the disk was replaced.
    void heal() { failOn({}); }

private:
    QString controlPath() const;

    QTemporaryDir m_dir;
    qint64 m_daemon = 0;
    bool m_mounted = false;
    QString m_skipReason;
};

} // namespace vellumtide::test
