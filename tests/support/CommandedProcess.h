#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace vellumtide::test {

// A real process that carries out each line written to it and answers "done" once it has: a shell's
// `while read -r line; do eval "$line"; echo done; done`, or a script's loop. Driven through its own pipes,
// so any thread may tell it what to do (a step of the Trash's door, mid-batch). Killed when this goes.
class CommandedProcess {
public:
    CommandedProcess(const QString& program, const QStringList& arguments);
    ~CommandedProcess();
    CommandedProcess(const CommandedProcess&) = delete;
    CommandedProcess& operator=(const CommandedProcess&) = delete;

    // A bash that evaluates each line.
    static QStringList shellLoop();

    // Whether it carried `line` out and said so (within two minutes: a busy machine may take long).
    bool run(const QString& line);
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    QByteArray m_said;
};

} // namespace vellumtide::test
