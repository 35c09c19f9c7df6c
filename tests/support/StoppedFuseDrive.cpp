#include "support/StoppedFuseDrive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

namespace vellumtide::test {

namespace {

// The process serving the FUSE mount at `point`: its command line names the point.
pid_t fuseDaemonOf(const QString& point)
{
    const QByteArray wanted = QFile::encodeName(point);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const pid_t pid = entry.toInt(&isNumber);
        if (!isNumber) continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> arguments = file.readAll().split('\0');
        if (!arguments.isEmpty() && arguments.first().contains("exfat") && arguments.contains(wanted))
            return pid;
    }
    return 0;
}

} // namespace

StoppedFuseDrive::StoppedFuseDrive(const QString& parent, const QString& folderTemplate)
    : m_drive(parent, folderTemplate)
{
}

StoppedFuseDrive::~StoppedFuseDrive()
{
    if (m_daemon > 0) ::kill(m_daemon, SIGCONT);
    if (m_watchdog > 0) ::kill(static_cast<pid_t>(m_watchdog), SIGKILL);
}

QString StoppedFuseDrive::skipReason() const
{
    return m_drive.isMounted() ? m_skipReason : m_drive.skipReason();
}

bool StoppedFuseDrive::stopAfterWriting(const QString& relativePath, const QByteArray& bytes)
{
    if (!m_drive.isMounted()) return false;
    const QString file = path() + u'/' + relativePath;
    QDir().mkpath(QFileInfo(file).path());
    QFile written(file);
    if (!written.open(QIODevice::WriteOnly) || written.write(bytes) != bytes.size()) {
        m_skipReason = QStringLiteral("the FUSE drive took no file: ") + written.errorString();
        return false;
    }
    written.close();
    const pid_t daemon = fuseDaemonOf(path());
    if (daemon <= 0 || ::kill(daemon, SIGSTOP) != 0) {
        m_skipReason = QStringLiteral("the FUSE daemon of %1 could not be found and stopped").arg(path());
        return false;
    }
    m_daemon = daemon;
    // Should this test program die before its destructor runs, the daemon still goes on within a minute:
    // a stopped daemon holds up every program on the machine that asks its mount.
    // It writes nowhere, so that no test runner waits for it to let go of the output.
    QProcess watchdog;
    watchdog.setProgram(QStringLiteral("/bin/sh"));
    watchdog.setArguments(
        { QStringLiteral("-c"), QStringLiteral("sleep 60; kill -CONT \"$0\""), QString::number(daemon) });
    watchdog.setStandardInputFile(QProcess::nullDevice());
    watchdog.setStandardOutputFile(QProcess::nullDevice());
    watchdog.setStandardErrorFile(QProcess::nullDevice());
    watchdog.startDetached(&m_watchdog);
    // The kernel answers from its cache of the drive's names and attributes for a second (FUSE's
    // default); after that every question reaches the stopped daemon.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    return true;
}

void StoppedFuseDrive::goOn()
{
    if (m_daemon > 0) ::kill(m_daemon, SIGCONT);
    m_daemon = 0;
}

bool StoppedFuseDrive::finishesWhileStopped(double seconds, const std::function<void()>& work)
{
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread worker([&work, &done] {
        work();
        done.set_value();
    });
    const bool inTime = ended.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
    if (!inTime && m_daemon > 0) ::kill(m_daemon, SIGCONT);
    worker.join();
    if (!inTime && m_daemon > 0) ::kill(m_daemon, SIGSTOP);
    return inTime;
}

} // namespace vellumtide::test
