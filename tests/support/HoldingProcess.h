#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vellumtide::test {

// A real process that uses files as a program at work does: a copy of /bin/sleep called `name` (the
// kernel's name of the process, cut at 15 bytes), working in `workingFolder` unless it is empty, and
// holding `heldFile` open (as its standard input) unless it is empty. Killed when this goes.
class HoldingProcess {
public:
    HoldingProcess(const QString& name, const QString& workingFolder, const QString& heldFile = {});
    ~HoldingProcess();
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};

} // namespace vellumtide::test
