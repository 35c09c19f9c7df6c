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

    // Whether the process runs its command: named, working in its folder and holding its file. The
    // constructor waits for that (two minutes at most, as a busy machine may take long to run it).
    bool isRunning() const { return m_ready && m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    bool m_ready = false;
};

} // namespace vellumtide::test
