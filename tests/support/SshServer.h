#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vellumtide::test {

class FakeTools;

// A real OpenSSH server on 127.0.0.1 for one test, logged into with a throwaway key as the user who
// runs the tests. Its host key, client key, configuration and log live in a temporary folder; the
// remote "~" is a temporary folder of its own (home()). The server is stopped, with every process of
// its group, when the object goes.
//
//     SshServer server;
//     ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
//     FakeTools tools;
//     server.installClient(tools); // `ssh` from the tools folder now reaches this server
class SshServer {
public:
    SshServer();
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    bool isRunning() const { return m_running; }
    QString user() const;
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    // What "$HOME" is in the server's sessions.
    QString home() const { return m_folder.filePath(QStringLiteral("home")); }
    // A folder first on the PATH of the server's sessions, empty unless a test puts a tool there (an
    // older `sync`, say) for the server to run in place of the system's.
    QString binFolder() const { return m_folder.filePath(QStringLiteral("bin")); }
    // What the server wrote about itself, for a failure's message.
    QString log() const;

    // Stops (SIGSTOP) the server and every process it started, its connections' included, as a server
    // that stops answering (a dropped link, a machine that hangs) would; thaw() lets them go on. The
    // server is thawed before it is stopped for good.
    void freeze();
    void thaw();
    // Waits, up to ten seconds, until the server has ended every connection (a thawed one notices the
    // client is gone); whether it has.
    bool waitUntilNoConnection() const;

    // Puts an `ssh` into `tools` that runs the real client against this server: its port, the
    // throwaway key, and a known-hosts file that holds the server's key (so host-key checking stays on).
    void installClient(FakeTools& tools) const;

private:
    bool start();
    QString path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    QProcess m_server;
    int m_port = 0;
    bool m_running = false;
    bool m_frozen = false;
};

} // namespace vellumtide::test
