#include "support/DockerEngine.h"

#include "support/ToolFailure.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vellumtide::test {

namespace {

constexpr char busybox[] = "/bin/busybox";

// Debian's dockerd is in /usr/sbin, that of Docker's own packages in /usr/bin: either serves.
QString dockerdPath()
{
    return systemTool(QStringLiteral("dockerd"));
}

QString clientPath()
{
    return systemTool(QStringLiteral("docker"));
}

// What a program needs to run in an empty image: itself, and where it is linked dynamically (Debian's
// busybox, where busybox-static is not installed) its loader and libraries, as ldd names them.
QStringList filesToRun(const QString& program)
{
    QStringList files { program };
    QByteArray listing;
    if (!runTool(QStringLiteral("ldd"), { program }, 30000, &listing).isEmpty()) return files; // static
    for (const QByteArray& line : listing.split('\n'))
        for (const QByteArray& word : line.simplified().split(' '))
            if (word.startsWith('/')) files << QString::fromLocal8Bit(word);
    return files;
}

} // namespace

DockerEngine::DockerEngine()
{
    if (qEnvironmentVariableIsSet("DOCKER_HOST")) m_previousHost = qgetenv("DOCKER_HOST");
    qputenv("DOCKER_HOST", "unix://" + QFile::encodeName(socket()));
    if (!QFileInfo(dockerdPath()).isExecutable() || !QFileInfo(clientPath()).isExecutable()) {
        m_failure = QStringLiteral("dockerd or the docker client is not installed");
        return;
    }
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.setStandardOutputFile(m_folder.filePath(QStringLiteral("dockerd.log")));
    m_daemon.start(dockerdPath(),
        { QStringLiteral("--data-root"), dataRoot(), QStringLiteral("--exec-root"),
            m_folder.filePath(QStringLiteral("exec")), QStringLiteral("--pidfile"),
            m_folder.filePath(QStringLiteral("dockerd.pid")), QStringLiteral("-H"),
            QStringLiteral("unix://") + socket(), QStringLiteral("--iptables=false"),
            QStringLiteral("--ip6tables=false"), QStringLiteral("--bridge=none") });
    if (!m_daemon.waitForStarted(10000)) {
        m_failure = QStringLiteral("dockerd could not be started: ") + m_daemon.errorString();
        return;
    }
    // The engine is ready once the client's version call is answered by the server.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        QProcess probe;
        probe.start(clientPath(),
            { QStringLiteral("version"), QStringLiteral("--format"), QStringLiteral("{{.Server.Version}}") });
        if (probe.waitForFinished(10000) && probe.exitCode() == 0
            && !probe.readAllStandardOutput().trimmed().isEmpty())
            return;
        // Waiting on the daemon, not sleeping, is what notices at once that it exited (it does without root).
        m_daemon.waitForFinished(100);
    }
    QFile log(m_folder.filePath(QStringLiteral("dockerd.log")));
    log.open(QIODevice::ReadOnly);
    // Its last line says why it stopped (without root: that it needs root); the lines before are the start.
    m_failure = QStringLiteral("dockerd did not start: ")
        + QString::fromUtf8(log.readAll().trimmed().split('\n').constLast());
}

DockerEngine::~DockerEngine()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(30000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }
    if (m_previousHost)
        qputenv("DOCKER_HOST", *m_previousHost);
    else
        qunsetenv("DOCKER_HOST");
}

std::optional<QByteArray> DockerEngine::docker(const QStringList& arguments)
{
    QProcess run;
    run.start(clientPath(), arguments);
    if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        m_failure = QStringLiteral("docker %1: %2")
                        .arg(arguments.join(u' '), QString::fromUtf8(run.readAllStandardError()));
        return std::nullopt;
    }
    return run.readAllStandardOutput();
}

bool DockerEngine::importBusybox()
{
    const QString root = m_folder.filePath(QStringLiteral("busybox-root"));
    QStringList top;
    for (const QString& file : filesToRun(QString::fromLatin1(busybox))) {
        const QString copy = root + file;
        if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(file, copy)) {
            m_failure = QStringLiteral("no busybox to import: %1 could not be copied").arg(file);
            return false;
        }
        const QString first = file.section(u'/', 1, 1);
        if (!top.contains(first)) top << first;
    }
    // Debian's dynamic busybox finds its applets (head, sh's commands) on the PATH only, as links to itself.
    QByteArray applets;
    if (const QString failure
        = runTool(QString::fromLatin1(busybox), { QStringLiteral("--list") }, 30000, &applets);
        !failure.isEmpty()) {
        m_failure = failure;
        return false;
    }
    for (const QByteArray& applet : applets.split('\n'))
        if (!applet.isEmpty() && applet != "busybox")
            QFile::link(
                QStringLiteral("busybox"), root + QStringLiteral("/bin/") + QString::fromLatin1(applet));
    const QString archive = m_folder.filePath(QStringLiteral("busybox.tar"));
    if (const QString failure = runTool(QStringLiteral("/usr/bin/tar"),
            QStringList { QStringLiteral("-C"), root, QStringLiteral("-cf"), archive } + top, 120000);
        !failure.isEmpty()) {
        m_failure = failure;
        return false;
    }
    return docker({ QStringLiteral("import"), archive, QStringLiteral("busybox:test") }).has_value();
}

} // namespace vellumtide::test
