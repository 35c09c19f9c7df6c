#include "support/SshServer.h"

#include "support/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vellumtide::test {

namespace {

constexpr char kServer[] = "/usr/sbin/sshd";
constexpr char kClient[] = "/usr/bin/ssh";
constexpr char kKeygen[] = "/usr/bin/ssh-keygen";

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A file that can't be opened reads as empty, which processesBelow() relies on when a process ends
// during its walk.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ssh-keygen writes the private key to `path` and the public one beside it, with .pub added.
bool makeKey(const QString& path)
{
    return QProcess::execute(kKeygen, { "-q", "-t", "ed25519", "-N", "", "-C", "mossgate-test", "-f", path })
        == 0;
}

// A port nobody listens on right now; the server may still lose it to another process, so starting
// is retried.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The port is still 0 here, which has the kernel pick a free one; getsockname then tells
    // which. The result stays 0 if either call fails.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Only the TCP connection is tried, with no SSH exchange.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Every process below `root`, by the parents /proc names; its connections' handlers begin sessions of
// their own, so neither a group nor a session holds them all.
QList<pid_t> processesBelow(pid_t root)
{
    QHash<pid_t, QList<pid_t>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isProcess = false;
        const pid_t pid = entry.toInt(&isProcess);
        if (!isProcess) continue;
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // "pid (command) state ppid …": the command may hold spaces and parentheses.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // In "42 (a) b) S 7 …" the text after the last ')' and its space is "S 7 …", so field 1 is
        // the parent, 7. An empty text splits into a single field and is passed over.
        if (fields.size() > 1) children[pid_t(fields[1].toInt())].append(pid);
    }
    // The list grows while it is walked, hence the index: children are appended and reached in
    // their turn, down to the last generation. It holds `root` itself, first.
    QList<pid_t> below { root };
    for (qsizetype i = 0; i < below.size(); ++i)
        below += children.value(below[i]);
    return below;
}

} // namespace

SshServer::SshServer()
{
    // The server's privilege separation needs this folder, which the package makes only at boot.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    // The client's public key is copied as the whole of authorized_keys, so it is the only key the
    // server accepts.
    if (!m_folder.isValid() || !QDir().mkpath(home()) || !QDir().mkpath(binFolder())
        || !makeKey(path("host_key")) || !makeKey(path("client_key"))
        || !QFile::copy(path("client_key.pub"), path("authorized_keys")))
        return;
    for (int attempt = 0; attempt < 3 && !m_running; ++attempt)
        m_running = start();
}

SshServer::~SshServer()
{
    // A stopped process doesn't act on SIGTERM until it is continued.
    if (m_frozen) thaw();
    if (m_server.state() == QProcess::NotRunning) return;
    ::kill(-pid_t(m_server.processId()), SIGTERM);
    // A negative pid signals a process group; the server's pid is also its group's id, because
    // start() has it call setsid().
    if (!m_server.waitForFinished(5000)) ::kill(-pid_t(m_server.processId()), SIGKILL);
    m_server.waitForFinished(5000);
}

QString SshServer::user() const
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QString SshServer::log() const
{
    return QString::fromUtf8(readFile(path("sshd.log")));
}

bool SshServer::start()
{
    m_port = freePort();
    // StrictModes is off because sshd would otherwise check the modes of the folders above the key
    // file and might refuse the key. SetEnv puts binFolder() first in PATH, so tools there are
    // found before the system's. The port fills %1, then the four strings fill %2 to %5 in one
    // pass, so a '%' in a path is not taken for a marker.
    const QString config
        = QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\n"
                         "StrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                         "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                         "PidFile none\nUseDNS no\nSetEnv HOME=%4 "
                         "PATH=%5:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n")
              .arg(m_port)
              .arg(path("host_key"), path("authorized_keys"), home(), binFolder());
    if (!writeFile(path("sshd_config"), config.toUtf8())) return false;
    // Appending keeps what an earlier attempt wrote.
    m_server.setStandardErrorFile(path("sshd.log"), QIODevice::Append);
    // A group of its own, so that stopping the server ends its connection handlers too.
    m_server.setChildProcessModifier([] { ::setsid(); });
    // -D keeps sshd in the foreground, as the very process m_server holds; -e sends its log to
    // standard error, and so to the file above.
    m_server.start(kServer, { "-D", "-e", "-f", path("sshd_config") });
    if (!m_server.waitForStarted(5000)) return false;
    // Up to 500 rounds, about five seconds of waiting. waitForFinished() is both the 10 ms pause
    // and the early way out when sshd exits, as it does if its port was taken.
    for (int i = 0; i < 500; ++i) {
        if (accepts(m_port)) return true;
        if (m_server.waitForFinished(10)) return false;
    }
    return false;
}

// SIGSTOP can't be caught or ignored: connections stay open, but nothing answers on them.
void SshServer::freeze()
{
    // Once more, for a process started by one that was not stopped yet the first time.
    for (int pass = 0; pass < 2; ++pass)
        for (const pid_t pid : processesBelow(pid_t(m_server.processId())))
            ::kill(pid, SIGSTOP);
    m_frozen = true;
}

void SshServer::thaw()
{
    // One pass is enough here, as stopped processes start no new ones.
    for (const pid_t pid : processesBelow(pid_t(m_server.processId())))
        ::kill(pid, SIGCONT);
    m_frozen = false;
}

bool SshServer::waitUntilNoConnection() const
{
    // Looks 1000 times, 10 ms apart, so for at least ten seconds. The server itself is in the
    // list, so a size of 1 means that no handler is left.
    for (int i = 0; i < 1000; ++i) {
        if (processesBelow(pid_t(m_server.processId())).size() <= 1) return true;
        QThread::msleep(10);
    }
    return false;
}

void SshServer::installClient(FakeTools& tools) const
{
    const QByteArray hostKey = readFile(path("host_key.pub")).trimmed();
    // Hosts on a port other than 22 are listed as [host]:port. StrictHostKeyChecking below refuses
    // a server without a matching entry.
    writeFile(path("known_hosts"), QStringLiteral("[127.0.0.1]:%1 ").arg(m_port).toUtf8() + hostKey + '\n');
    const QString config
        = QStringLiteral("Host *\n  Port %1\n  IdentityFile %2\n  IdentitiesOnly yes\n"
                         "  UserKnownHostsFile %3\n  GlobalKnownHostsFile /dev/null\n"
                         "  StrictHostKeyChecking yes\n  UpdateHostKeys no\n  LogLevel ERROR\n")
              .arg(m_port)
              .arg(path("client_key"), path("known_hosts"));
    writeFile(path("ssh_config"), config.toUtf8());
    // With -F, ssh reads this configuration in place of the user's and the system's.
    tools.add(QStringLiteral("ssh"),
        QStringLiteral("exec %1 -F '%2' \"$@\"\n").arg(QLatin1String(kClient), path("ssh_config")).toUtf8());
}

} // namespace vellumtide::test
