/*
 * Drives one archive helper through its standard input and output. A constructor starts it,
 * waitUntilCopying() reads its first line, resume() sends a line break, and outcome() and
 * remainingLines() read what follows; each call consumes lines from the same output, so their
 * order matters. The saved session number outlives the helper itself, which is how
 * killEverything() and leftAfterAMinute() still find the processes it started.
 */
#include "support/ArchiveHelper.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace vellumtide::test {

namespace {

// The living processes whose session is `session`, read from /proc (a zombie is past killing).
QList<pid_t> sessionMembers(pid_t session)
{
    QList<pid_t> members;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric) continue;
        QFile stat("/proc/" + entry + "/stat");
        // A process can end between the listing and this open; it is then no longer a member.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // After the command's closing parenthesis: state, parent, group, session.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // For "812 (a) b) S 1 812 812" the fields are S, 1, 812 and 812. Cutting at the last
        // parenthesis keeps a command name that holds one from shifting them.
        if (fields.size() > 3 && fields[0] != "Z" && fields[3].toInt() == session) members.append(pid);
    }
    return members;
}

} // namespace

ArchiveHelper::ArchiveHelper(const QStringList& arguments)
{
    // Runs in the child before the helper's program is loaded, so the helper leads the new session
    // and its process number is also the session's.
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.start(MOSSGATE_ARCHIVE_HELPER, arguments);
    // Saved now, because processId() gives 0 once the process has ended.
    m_session = pid_t(m_process.processId());
}

ArchiveHelper::ArchiveHelper(const QStringList& arguments, uid_t user)
{
    m_process.setChildProcessModifier([user] {
        ::setsid();
        // The groups go first: once setuid() has given up root, changing them would be refused.
        // The user's number serves as the group's too.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(126);
    });
    m_process.start(MOSSGATE_ARCHIVE_HELPER, arguments);
    m_session = pid_t(m_process.processId());
}

QStringList ArchiveHelper::remainingLines()
{
    m_process.waitForFinished(120000);
    QStringList lines;
    while (m_process.canReadLine())
        lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
    return lines;
}

ArchiveHelper::~ArchiveHelper()
{
    if (m_process.state() != QProcess::NotRunning) killEverything();
}

bool ArchiveHelper::waitUntilCopying()
{
    // The buffer is checked before waiting, as the line may have arrived already and no further
    // output might follow it.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(60000)) return false;
    return m_process.readLine().trimmed() == "copying";
}

void ArchiveHelper::resume()
{
    m_process.write("\n");
    m_process.waitForBytesWritten();
}

QString ArchiveHelper::outcome()
{
    for (;;) {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(120000)) return QStringLiteral("no end: ") + m_process.readAll();
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        // Other lines, such as progress, are read and dropped until one of these two prefixes
        // appears.
        if (line.startsWith(QLatin1String("finished ")) || line.startsWith(QLatin1String("failed ")))
            return line;
    }
}

bool ArchiveHelper::wasKilled()
{
    return m_process.waitForFinished(120000) && m_process.exitStatus() == QProcess::CrashExit;
}

QStringList ArchiveHelper::together(const QList<QStringList>& arguments)
{
    std::vector<std::unique_ptr<ArchiveHelper>> helpers;
    for (const QStringList& each : arguments)
        helpers.push_back(std::make_unique<ArchiveHelper>(each));
    QStringList outcomes;
    // Every helper is waited for before the first is resumed, so that their copies overlap. One
    // that is never ready adds an entry ahead of the outcomes, which makes the list longer than
    // the arguments.
    for (const auto& helper : helpers)
        if (!helper->waitUntilCopying()) outcomes.append(QStringLiteral("never ready"));
    for (const auto& helper : helpers)
        helper->resume();
    for (const auto& helper : helpers)
        outcomes.append(helper->outcome());
    return outcomes;
}

void ArchiveHelper::killAlone()
{
    ::kill(pid_t(m_process.processId()), SIGKILL);
    m_process.waitForFinished();
}

QStringList ArchiveHelper::leftAfterAMinute()
{
    QList<pid_t> members = sessionMembers(m_session);
    // 600 tries of 100 ms make the minute; the loop ends early once the session is empty.
    for (int tries = 0; tries < 600 && !members.isEmpty(); ++tries) {
        QThread::msleep(100);
        members = sessionMembers(m_session);
    }
    QStringList commands;
    for (const pid_t pid : members) {
        // The arguments in cmdline are separated by zero bytes, which become spaces below.
        QFile line(QStringLiteral("/proc/%1/cmdline").arg(pid));
        commands.append(line.open(QIODevice::ReadOnly) ? QString::fromUtf8(line.readAll().replace('\0', ' '))
                                                       : QString::number(pid));
    }
    return commands;
}

void ArchiveHelper::killEverything()
{
    // The list is read again each round, since a member may start another process between the
    // listing and its kill. The short wait lets QProcess collect the helper's end.
    for (QList<pid_t> members = sessionMembers(m_session); !members.isEmpty();
         members = sessionMembers(m_session)) {
        for (const pid_t pid : members)
            ::kill(pid, SIGKILL);
        m_process.waitForFinished(100);
    }
    m_process.waitForFinished();
}

} // namespace vellumtide::test
