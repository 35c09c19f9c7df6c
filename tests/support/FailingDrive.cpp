#include "support/FailingDrive.h"

#include "support/ToolFailure.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/mount.h>

namespace vellumtide::test {

namespace {

const QString failingDrivePython = QStringLiteral("/usr/bin/python3");

bool isMountPoint(const QString& point)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) return false;
    // The fifth field is the mount point, its spaces written as \040: the test's folders have none.
    for (const QByteArray& line : table.readAll().split('\n'))
        if (line.split(' ').value(4) == QFile::encodeName(point)) return true;
    return false;
}

} // namespace

FailingDrive::FailingDrive(const QString& parent)
    : m_dir((parent.isEmpty() ? QDir::tempPath() : parent) + QStringLiteral("/mossgate-failing-XXXXXX"))
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        m_skipReason
            = QStringLiteral("FUSE is absent here (no /dev/fuse), so no failing drive can be mounted");
        return;
    }
    const QString moduleMissing
        = runTool(failingDrivePython, { QStringLiteral("-c"), QStringLiteral("import fusepy") }, 30000);
    if (!moduleMissing.isEmpty()) {
        m_skipReason
            = QStringLiteral("python3's fusepy is missing (scripts/setup --tests installs python3-fusepy): ")
            + moduleMissing;
        return;
    }
    const QString backing = m_dir.filePath(QStringLiteral("backing"));
    if (!m_dir.isValid() || !QDir().mkpath(backing) || !QDir().mkpath(path())) {
        m_skipReason = QStringLiteral("no room for a failing drive in the temporary folder");
        return;
    }
    // In a session of its own, so that the daemon is no child of this program's process group.
    QProcess daemon;
    daemon.setProgram(QStringLiteral("/usr/bin/setsid"));
    daemon.setArguments(
        { failingDrivePython, QStringLiteral(MOSSGATE_FAILING_DRIVE), backing, path(), controlPath() });
    daemon.setStandardInputFile(QProcess::nullDevice());
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.setStandardErrorFile(m_dir.filePath(QStringLiteral("daemon.log")));
    if (!daemon.startDetached(&m_daemon)) {
        m_skipReason = QStringLiteral("the failing drive's daemon did not start: ") + daemon.errorString();
        return;
    }
    // Set-up, not a bound of the program: the daemon is given all the time a loaded machine needs, unless
    // it has ended (a mount refused to a user who is not root).
    for (QDeadlineTimer deadline(std::chrono::seconds(60)); !deadline.hasExpired(); QThread::msleep(20)) {
        if (isMountPoint(path())) {
            m_mounted = true;
            return;
        }
        if (::kill(static_cast<pid_t>(m_daemon), 0) != 0 && errno == ESRCH) break;
    }
    QFile log(m_dir.filePath(QStringLiteral("daemon.log")));
    log.open(QIODevice::ReadOnly);
    m_skipReason = QStringLiteral("the failing drive was not mounted: ")
        + QString::fromLocal8Bit(log.readAll()).trimmed();
}

FailingDrive::~FailingDrive()
{
    heal();
    if (m_mounted) ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    // The daemon ends once its mount is gone; one that never mounted is ended here.
    if (m_daemon > 0 && !m_mounted) ::kill(static_cast<pid_t>(m_daemon), SIGTERM);
}

QString FailingDrive::path() const
{
    return m_dir.filePath(QStringLiteral("drive"));
}

void FailingDrive::failOn(const QStringList& calls)
{
    if (!m_dir.isValid()) return;
    QFile control(controlPath() + QStringLiteral(".new"));
    if (control.open(QIODevice::WriteOnly)) control.write(calls.join(u'\n').toUtf8());
    control.close();
    // Renamed into place, so the daemon never reads half a list.
    ::rename(QFile::encodeName(control.fileName()).constData(), QFile::encodeName(controlPath()).constData());
}

QString FailingDrive::controlPath() const
{
    return m_dir.filePath(QStringLiteral("control"));
}

} // namespace vellumtide::test
