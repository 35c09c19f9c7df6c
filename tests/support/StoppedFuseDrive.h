#pragma once

#include "support/ExfatDrive.h"

#include <QString>

#include <functional>

#include <sys/types.h>

namespace vellumtide::test {

// A FUSE drive (ExfatDrive) whose daemon is stopped with SIGSTOP, as a dead sshfs or a hung network share
// is: every call that reaches its file system waits until the daemon goes on. The daemon is sent SIGCONT
// and the drive unmounted when this goes, also after a failed assertion, so no test is left waiting on it.
// Where the drive can't be made, skipReason() says why for MOSSGATE_SKIP_WHEN_REFUSED.
class StoppedFuseDrive {
public:
    // The drive is mounted in a new folder inside `parent` (the temporary folder unless given), named
    // after `folderTemplate` as ExfatDrive names it.
    explicit StoppedFuseDrive(
        const QString& parent = {}, const QString& folderTemplate = QStringLiteral("mossgate-exfat-XXXXXX"));
    ~StoppedFuseDrive();
    StoppedFuseDrive(const StoppedFuseDrive&) = delete;
    StoppedFuseDrive& operator=(const StoppedFuseDrive&) = delete;

    bool isMounted() const { return m_drive.isMounted(); }
    bool isStopped() const { return m_daemon > 0; }
    QString skipReason() const;
    QString path() const { return m_drive.path(); }

    // Stops the daemon after writing `relativePath` with `bytes` on the drive; false (with skipReason) where
    // the daemon can't be found. Call once.
    bool stopAfterWriting(const QString& relativePath, const QByteArray& bytes);
    // Lets the daemon go on, as a drive that answers again; it stays mounted.
    void goOn();

    // Runs `work` on a thread of its own while the daemon is stopped; true when it ended within `seconds`.
    // Where it did not, the daemon goes on and the work is waited for, so that it never outlives what it
    // uses.
    bool finishesWhileStopped(double seconds, const std::function<void()>& work);

private:
    ExfatDrive m_drive;
    pid_t m_daemon = 0;
    qint64 m_watchdog = 0; // the process that lets the daemon go on should this program die first
    QString m_skipReason;
};

} // namespace vellumtide::test
