#pragma once

#include <QString>
#include <QTemporaryDir>

namespace vellumtide::test {

// A small exFAT drive, as a USB stick would be: an image made by mkfs.exfat, attached to a loop device
// and mounted through FUSE by exfat-fuse (the kernel here has no exFAT driver). Like such a stick it
// shows every file and folder with mode 777, whatever chmod is asked. Where FUSE, a loop device or the
// exFAT tools are missing, the drive is not mounted and skipReason() says why for MOSSGATE_SKIP_WHEN_REFUSED.
// Unmounted and detached when it goes.
class ExfatDrive {
public:
    // Mounted as "drive" in a new folder inside `parent` (the temporary folder unless given), named after
    // `folderTemplate` (its "XXXXXX" made unique; one starting with '.' is hidden).
    explicit ExfatDrive(
        const QString& parent = {}, const QString& folderTemplate = QStringLiteral("mossgate-exfat-XXXXXX"));
    ~ExfatDrive();
    ExfatDrive(const ExfatDrive&) = delete;
    ExfatDrive& operator=(const ExfatDrive&) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    QString path() const; // the mount point, without a trailing '/'

private:
    bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);

    QTemporaryDir m_dir;
    QString m_loopDevice;
    bool m_mounted = false;
    QString m_skipReason;
};

} // namespace vellumtide::test
