#pragma once

#include <QProcess>
#include <QTest>

#include <chrono>
#include <csignal>

namespace mossgate::test {

// The real program on the test's home, with no display of its own.
class ProgramOnTheHome {
public:
    ProgramOnTheHome(const QStringList& arguments, const QString& workingDirectory)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(workingDirectory);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(MOSSGATE_APP_BINARY), arguments);
    }
    ~ProgramOnTheHome()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished();
    }

    // Lets this process's event loop run while waiting, so that an instance here can answer.
    bool endsWithin(std::chrono::milliseconds limit)
    {
        return QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, int(limit.count()));
    }
    int exitCode() const { return m_process.exitCode(); }
    void killHard()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

} // namespace mossgate::test
