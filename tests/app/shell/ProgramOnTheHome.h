#pragma once

#include <QProcess>
#include <QTest>

#include <chrono>
#include <csignal>

namespace mossgate::test {

// The real program on the test's home, with no display of its own. `environment` changes the test's
// own: "NAME=value" sets a variable, a bare "NAME" removes it.
class ProgramOnTheHome {
public:
    ProgramOnTheHome(
        const QStringList& arguments, const QString& workingDirectory, const QStringList& environment = {})
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString& change : environment) {
            if (change.contains(u'='))
                variables.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
            else
                variables.remove(change);
        }
        m_process.setProcessEnvironment(variables);
        m_process.setWorkingDirectory(workingDirectory);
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
    // What the program wrote to its standard error so far.
    QString errorOutput()
    {
        m_error += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_error;
    }
    void killHard()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QString m_error;
};

} // namespace mossgate::test
