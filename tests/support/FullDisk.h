#pragma once

#include "support/RefusedFacility.h"

#include <QString>
#include <QTemporaryDir>

#include <QtGlobal>

namespace vellumtide::test {

// A small file system of its own (tmpfs) mounted on a fresh temporary folder, to show what a program
// does when its disk is full. Mounting needs root, which tests have here; where it is refused, the
// disk is not mounted and skipReason() says so (a skip, or a failure in CI). Unmounted and removed when it
// goes.
//
//     FullDisk disk;
//     if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
//     … write the files the test needs …
//     disk.fill(); // from here on any write of data fails with ENOSPC
class FullDisk {
public:
    explicit FullDisk(qint64 capacity = 512 * 1024);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }

    QString path() const; // the mount point, without a trailing '/'
    QString filePath(const QString& relative) const;

    // Takes every free byte with one filler file; false when the disk did not end up full. Files and
    // folders can still be made afterwards (inodes are left), but not given any content.
    bool fill();
    // Gives the filler's space back.
    void release();
    // Mounts the disk again read-only, as a drive that can be read but not written; false when refused.
    bool makeReadOnly();

private:
    QString fillerPath() const;

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_skipReason;
};

} // namespace vellumtide::test
