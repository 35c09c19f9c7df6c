/*
 * Runs a program with pipes on its standard input and output and talks to it a line at a time. The
 * constructor spawns it, run() writes a command and blocks until a line comes back, and the
 * destructor kills and reaps it. Bytes read past one answer stay in m_said for the next run(), so
 * calls must not overlap.
 */
#include "support/CommandedProcess.h"

#include "support/PatientBounds.h"

#include <QElapsedTimer>
#include <QFile>

#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vellumtide::test {

CommandedProcess::CommandedProcess(const QString& program, const QStringList& arguments)
{
    int input[2] = { -1, -1 };
    int output[2] = { -1, -1 };
    // Close-on-exec keeps the child from holding the parent's ends of the pipes; the copies that
    // dup2 makes at 0 and 1 don't carry the flag.
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    QList<QByteArray> words { QFile::encodeName(program) };
    for (const QString& argument : arguments)
        words.append(argument.toUtf8());
    std::vector<char*> argv;
    // argv points into the byte arrays of words, which must stay alive and unchanged until the
    // spawn.
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // run() and the destructor take a process number of -1 as no process.
    if (::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
}

CommandedProcess::~CommandedProcess()
{
    ::close(m_input);
    ::close(m_output);
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

QStringList CommandedProcess::shellLoop()
{
    return { QStringLiteral("-c"), QStringLiteral("while read -r line; do eval \"$line\"; echo done; done") };
}

bool CommandedProcess::run(const QString& line)
{
    if (m_pid <= 0) return false;
    const QByteArray text = line.toUtf8() + '\n';
    if (::write(m_input, text.constData(), size_t(text.size())) != text.size()) return false;
    QElapsedTimer waited;
    waited.start();
    while (!m_said.contains('\n')) {
        // The bound covers the whole answer, not each read: after 5 s, poll() may wait 5000 ms
        // less.
        const qint64 left = qint64(kPatientSeconds * 1000) - waited.elapsed();
        struct pollfd ready {
            m_output, POLLIN, 0
        };
        if (left <= 0 || ::poll(&ready, 1, int(left)) <= 0) return false;
        char buffer[256];
        const ssize_t count = ::read(m_output, buffer, sizeof buffer);
        // Zero means the output was closed, as when the process has ended.
        if (count <= 0) return false;
        m_said.append(buffer, count);
    }
    const qsizetype end = m_said.indexOf('\n');
    const QByteArray answer = m_said.left(end);
    // With "done\nnext" buffered, the answer is "done" and "next" stays for the following call.
    m_said.remove(0, end + 1);
    return answer == "done";
}

} // namespace vellumtide::test
