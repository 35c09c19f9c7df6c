#include "base/ProcessRunner.h"

#include "base/ChildSpawn.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vellumtide::ProcessRunner {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kGrace
    = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(terminationGraceSeconds));
constexpr milliseconds kLongestExitPoll { 50 };
constexpr qsizetype kChunk = 64 * 1024;

using ChildSpawn::openPipe;
using ChildSpawn::Pipe;
using ChildSpawn::setNonBlocking;

// A write to a child that closed its input must fail with EPIPE instead of ending the application.
void ignoreBrokenPipeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current { };
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGPIPE, SIG_IGN);
    });
}

struct ChildPipes {
    Pipe input;
    Pipe output;
    Pipe error;
};

pid_t spawn(const QString& executable, const QStringList& arguments, const QHash<QString, QString>& overrides,
    const QStringList& removed, const ChildPipes& pipes, int outputInto)
{
    return ChildSpawn::spawn(executable, arguments, ChildSpawn::inheritedEnvironment(overrides, removed),
        { pipes.input.readEnd.get(), outputInto < 0 ? pipes.output.writeEnd.get() : outputInto,
            pipes.error.writeEnd.get() },
        ChildSpawn::Detachment::processGroup);
}

int millisecondsUntil(Clock::time_point now, Clock::time_point when)
{
    if (when <= now) return 0;
    return int(std::min<long long>(std::chrono::ceil<milliseconds>(when - now).count(), INT_MAX));
}

Clock::time_point deadlineAfter(double timeout)
{
    const double seconds = timeout > 0 ? std::min(timeout, 1e9) : 0.0;
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int exitCodeOf(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return status;
}

// Our ends of the child's pipes, plus the read end of the pipe that a stop request writes into.
struct Channels {
    Descriptor input;
    Descriptor output;
    Descriptor error;
    Descriptor* wake = nullptr;
};

// Feeds one launched child, collects its output and ends its group when asked to or when late. It never
// reaps the child (it only looks with WNOWAIT), so the group id cannot be reused while it sends signals.
class Supervisor {
public:
    Supervisor(pid_t child, ProcessSlot& slot, Channels channels, QByteArray input,
        Clock::time_point deadline, const std::function<QByteArray(const QByteArray&)>& errorSeen)
        : m_child(child)
        , m_slot(slot)
        , m_channels(std::move(channels))
        , m_input(std::move(input))
        , m_deadline(deadline)
        , m_errorSeen(errorSeen)
    {
    }

    // Returns once the child has exited and its output has been read as far as it will be.
    void superviseUntilExit()
    {
        if (m_input.isEmpty()) m_channels.input.reset();
        for (;;) {
            const auto now = Clock::now();
            // A child that finished is not late, however long this thread took to notice.
            const bool exited = childHasExited();
            if (exited && (!outputsOpen() || m_killed)) break;
            if (!enforceDeadlines(now)) waitForActivity(now, exited);
        }
        drain(m_channels.output, m_output);
        while (m_channels.error.isOpen() && readError()) { }
        // Whatever is left of an ended group goes with its leader.
        if (m_endAt) m_slot.signal(SIGKILL);
    }

    bool timedOut() const { return m_timedOut; }
    QByteArray takeOutput() { return std::move(m_output); }
    QByteArray takeError() { return std::move(m_error); }

private:
    bool outputsOpen() const { return m_channels.output.isOpen() || m_channels.error.isOpen(); }

    // Returns whether a deadline passed and the run moved on to ending the group.
    bool enforceDeadlines(Clock::time_point now)
    {
        if (!m_endAt && now >= m_deadline) {
            // Stop reading at once: a grandchild may hold the pipes open for as long as it lives.
            m_timedOut = true;
            m_channels.output.reset();
            m_channels.error.reset();
            m_channels.input.reset();
            beginEnding(now);
            return true;
        }
        if (m_endAt && !m_killed && now >= *m_endAt) {
            m_slot.signal(SIGKILL);
            m_killed = true;
            return true;
        }
        return false;
    }

    void beginEnding(Clock::time_point now)
    {
        terminate(m_slot);
        m_endAt = now + kGrace;
    }

    bool childHasExited() const
    {
        siginfo_t info {};
        for (;;) {
            if (::waitid(P_PID, id_t(m_child), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
                return info.si_pid == m_child;
            if (errno != EINTR) return true;
        }
    }

    void waitForActivity(Clock::time_point now, bool exited)
    {
        std::vector<pollfd> polled;
        std::vector<Descriptor*> owners;
        const auto watch = [&](Descriptor& fd, short events) {
            if (fd.isOpen()) {
                polled.push_back({ fd.get(), events, 0 });
                owners.push_back(&fd);
            }
        };
        watch(m_channels.output, POLLIN);
        watch(m_channels.error, POLLIN);
        watch(m_channels.input, POLLOUT);
        if (!m_endAt) watch(*m_channels.wake, POLLIN);

        if (::poll(polled.data(), nfds_t(polled.size()), waitMilliseconds(now, exited)) <= 0) return;
        for (size_t i = 0; i < polled.size(); ++i) {
            if (!polled[i].revents) continue;
            Descriptor* fd = owners[i];
            if (fd == &m_channels.output)
                readChunk(m_channels.output, m_output);
            else if (fd == &m_channels.error)
                readError();
            else if (fd == &m_channels.input)
                writeChunk();
            else
                beginEnding(Clock::now());
        }
    }

    // Until the next deadline; while only the exit is awaited (no descriptor tells it), in short steps.
    int waitMilliseconds(Clock::time_point now, bool exited)
    {
        int wait = INT_MAX;
        if (!m_endAt)
            wait = millisecondsUntil(now, m_deadline);
        else if (!m_killed)
            wait = millisecondsUntil(now, *m_endAt);
        if (!exited && (!outputsOpen() || m_killed)) {
            wait = std::min(wait, int(m_exitPoll.count()));
            m_exitPoll = std::min(m_exitPoll * 2, kLongestExitPoll);
        }
        return wait;
    }

    // Returns whether bytes were read; end of file or an error closes the descriptor.
    static bool readChunk(Descriptor& fd, QByteArray& sink)
    {
        char buffer[kChunk];
        for (;;) {
            const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
            if (count > 0) {
                sink.append(buffer, count);
                return true;
            }
            if (count < 0 && errno == EINTR) continue;
            if (count == 0 || errno != EAGAIN) fd.reset();
            return false;
        }
    }

    bool readError()
    {
        const qsizetype before = m_error.size();
        if (!readChunk(m_channels.error, m_error)) return false;
        if (m_errorSeen) {
            const QByteArray kept = m_errorSeen(m_error.sliced(before));
            m_error.truncate(before);
            m_error += kept;
        }
        return true;
    }

    static void drain(Descriptor& fd, QByteArray& sink)
    {
        while (fd.isOpen() && readChunk(fd, sink)) { }
    }

    // A child that stopped reading (EPIPE) or any other write failure just ends the input.
    void writeChunk()
    {
        const qsizetype size = std::min(m_input.size() - m_written, kChunk);
        const ssize_t count = ::write(m_channels.input.get(), m_input.constData() + m_written, size_t(size));
        if (count > 0)
            m_written += count;
        else if (errno != EAGAIN && errno != EINTR)
            m_channels.input.reset();
        if (m_written == m_input.size()) m_channels.input.reset();
    }

    pid_t m_child;
    ProcessSlot& m_slot;
    Channels m_channels;
    QByteArray m_input;
    qsizetype m_written = 0;
    Clock::time_point m_deadline;
    std::optional<Clock::time_point> m_endAt;
    bool m_timedOut = false;
    bool m_killed = false;
    milliseconds m_exitPoll { 1 };
    QByteArray m_output;
    QByteArray m_error;
    const std::function<QByteArray(const QByteArray&)>& m_errorSeen;
};

} // namespace

ProcessResult run(const QString& executable, const QStringList& arguments,
    const std::optional<QByteArray>& stdinData, const QHash<QString, QString>& environmentOverrides,
    double timeout, std::stop_token stop, const QStringList& removedVariables, int outputInto,
    const std::function<QByteArray(const QByteArray& piece)>& errorSeen)
{
    if (stop.stop_requested()) return { SIGTERM, {}, {} };
    ignoreBrokenPipeSignal();
    const auto deadline = deadlineAfter(timeout);

    ChildPipes pipes { openPipe(executable), outputInto < 0 ? openPipe(executable) : Pipe {},
        openPipe(executable) };
    Pipe wake = openPipe(executable);
    setNonBlocking(wake.readEnd);
    setNonBlocking(wake.writeEnd);
    const std::stop_callback onStop(stop, [fd = wake.writeEnd.get()] {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    });

    const pid_t child
        = spawn(executable, arguments, environmentOverrides, removedVariables, pipes, outputInto);
    ProcessSlot slot;
    slot.set(child);

    Channels channels { std::move(pipes.input.writeEnd), std::move(pipes.output.readEnd),
        std::move(pipes.error.readEnd), &wake.readEnd };
    pipes = {};
    for (const Descriptor* fd : { &channels.input, &channels.output, &channels.error })
        if (fd->isOpen()) setNonBlocking(*fd);

    Supervisor supervisor(
        child, slot, std::move(channels), stdinData.value_or(QByteArray()), deadline, errorSeen);
    supervisor.superviseUntilExit();

    slot.clear();
    ChildSpawn::forget(child);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (supervisor.timedOut()) throw ProcessRunnerError::timedOut(executable, timeout);
    return { exitCodeOf(status), supervisor.takeOutput(), supervisor.takeError() };
}

void terminate(ProcessSlot& slot)
{
    slot.signal(SIGTERM);
}

} // namespace vellumtide::ProcessRunner
