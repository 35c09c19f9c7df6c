#include "support/DockerEngine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vellumtide::test {

namespace {

constexpr char dockerd[] = "/usr/sbin/dockerd";
constexpr char client[] = "/usr/bin/docker";
constexpr char busybox[] = "/bin/busybox";

} // namespace

DockerEngine::DockerEngine()
{
    if (qEnvironmentVariableIsSet("DOCKER_HOST")) m_previousHost = qgetenv("DOCKER_HOST");
    qputenv("DOCKER_HOST", "unix://" + QFile::encodeName(socket()));
    if (!QFileInfo(dockerd).isExecutable() || !QFileInfo(client).isExecutable()) {
        m_failure = QStringLiteral("dockerd or the docker client is not installed");
        return;
    }
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    m_daemon.setStandardOutputFile(m_folder.filePath(QStringLiteral("dockerd.log")));
    m_daemon.start(QString::fromLatin1(dockerd),
        { QStringLiteral("--data-root"), m_folder.filePath(QStringLiteral("data")),
            QStringLiteral("--exec-root"), m_folder.filePath(QStringLiteral("exec")),
            QStringLiteral("--pidfile"), m_folder.filePath(QStringLiteral("dockerd.pid")),
            QStringLiteral("-H"), QStringLiteral("unix://") + socket(), QStringLiteral("--iptables=false"),
            QStringLiteral("--ip6tables=false"), QStringLiteral("--bridge=none") });
    if (!m_daemon.waitForStarted(10000)) {
        m_failure = QStringLiteral("dockerd could not be started: ") + m_daemon.errorString();
        return;
    }
    // The engine is ready once the client's version call is answered by the server.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
        QProcess probe;
        probe.start(QString::fromLatin1(client),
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
    run.start(QString::fromLatin1(client), arguments);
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
    if (!QDir().mkpath(root + QStringLiteral("/bin"))
        || !QFile::copy(QString::fromLatin1(busybox), root + QStringLiteral("/bin/busybox"))) {
        m_failure = QStringLiteral("no static busybox at ") + QString::fromLatin1(busybox);
        return false;
    }
    const QString archive = m_folder.filePath(QStringLiteral("busybox.tar"));
    if (QProcess::execute(QStringLiteral("/usr/bin/tar"),
            { QStringLiteral("-C"), root, QStringLiteral("-cf"), archive, QStringLiteral("bin") })
        != 0) {
        m_failure = QStringLiteral("tar failed");
        return false;
    }
    return docker({ QStringLiteral("import"), archive, QStringLiteral("busybox:test") }).has_value();
}

} // namespace vellumtide::test
