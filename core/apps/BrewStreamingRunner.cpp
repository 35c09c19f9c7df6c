/*
 * Starts one child process, reads its two output pipes from a single poll loop, cuts them into
 * lines and turns the way it ended into a result or an exception. run opens the pipes, launch
 * spawns, superviseUntilExit polls and passes readable pipes to readAvailable, and windUp reaps
 * the child and decides the outcome. The streams, the stop reason and the process group sit in
 * m_state under m_mutex, because stop may come from another thread or from inside the callback.
 * stop only records a reason and kills; the loop then notices the exit and windUp throws.
 */
#include "apps/BrewStreamingRunner.h"

#include "apps/BrewError.h"
#include "apps/BrewService.h"
#include "base/CancellationError.h"
#include "base/ChildSpawn.h"
#include "base/ErrnoText.h"
#include "base/ProcessRunnerError.h"

#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vellumtide {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Bytes carried from one read to the next for the password check; a prompt split across reads is
// found as long as its earlier part fits in here.
constexpr qsizetype kDetectionTail = 256;
constexpr qsizetype kMeaningfulLines = 10;
constexpr qsizetype kChunk = 64 * 1024;
// Without a process descriptor the exit is only noticed by looking, this often.
constexpr milliseconds kExitPoll { 50 };

// A negative limit is due at once. The upper bound keeps the conversion from overflowing: 1e9
// seconds are 1e18 nanoseconds, which still fit a signed 64-bit count.
Clock::time_point after(Clock::time_point from, double seconds)
{
    return from
        + std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::clamp(seconds, 0.0, 1e9)));
}

int millisecondsUntil(Clock::time_point when)
{
    const auto now = Clock::now();
    if (when <= now) return 0;
    // Rounded up, since 0.4 ms rounded down to 0 would make poll return at once and the loop spin
    // until the deadline. The cap only causes an early wake-up, after which the loop computes the
    // wait again.
    return int(std::min<long long>(std::chrono::ceil<milliseconds>(when - now).count(), INT_MAX));
}

// WNOWAIT leaves the child unreaped, so its id can't be given to another process while stop may
// still signal it; exitStatus reaps it later.
bool hasExited(pid_t child)
{
    siginfo_t info {};
    while (::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR) return true;
    // With WNOHANG the call also succeeds when nothing has exited; si_pid then stays 0.
    return info.si_pid == child;
}

// Reaps the child. An exit code of 3 gives 3, and a death by SIGKILL gives 9, so a killed child
// counts as failed too.
int exitStatus(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? WTERMSIG(status) : status;
}

void keepLast(QStringList& lines, qsizetype count)
{
    if (lines.size() > count) lines.remove(0, lines.size() - count);
}

} // namespace

struct BrewStreamingRunner::Pipes {
    Descriptor nullInput;
    ChildSpawn::Pipe output;
    ChildSpawn::Pipe error;
    Descriptor exitNotice; // a process descriptor of brew, readable once it exits; absent on old kernels
};

QHash<QString, QString> BrewStreamingRunner::applicationEnvironment()
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QHash<QString, QString> variables;
    for (const QString& name : system.keys())
        variables.insert(name, system.value(name));
    return variables;
}

QByteArray BrewStreamingRunner::run(
    const Invocation& invocation, const LineCallback& onLine, std::stop_token stop)
{
    if (stop.stop_requested()) throw CancellationError();
    // If the request came after the check above, the callback runs right here, and launch finds
    // the reason and throws. Its destructor unregisters it, so no cancellation reaches the runner
    // once run has returned.
    const std::stop_callback onStop(stop, [this] { this->stop(StopReason::cancelled); });
    // Once the caller has gone, nothing more is handed to it.
    const LineCallback deliver = [&](const QString& line) {
        if (!stop.stop_requested()) onLine(line);
    };

    Pipes pipes;
    pipes.nullInput = Descriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!pipes.nullInput.isOpen()) throw BrewError::failed(errnoText(errno));
    try {
        pipes.output = ChildSpawn::openPipe(invocation.executable);
        pipes.error = ChildSpawn::openPipe(invocation.executable);
    } catch (const ProcessRunnerError& error) {
        throw BrewError::failed(error.message());
    }

    const pid_t child = launch(invocation, pipes);
    superviseUntilExit(child, pipes, invocation, deliver);
    const QByteArray result = windUp(child, invocation, deliver);
    // A request that arrives after windUp has set finished is ignored by stop, so it is looked for
    // once more before the result is handed out.
    if (stop.stop_requested()) throw CancellationError();
    return result;
}

pid_t BrewStreamingRunner::launch(const Invocation& invocation, const Pipes& pipes)
{
    // Held across both the check and the spawn: a stop from another thread is either seen here or
    // finds the new group to kill, never falling in between.
    const std::lock_guard lock(m_mutex);
    if (m_state.stopReason) {
        m_state.finished = true;
        throw CancellationError();
    }
    try {
        // As the leader of its own session the child also leads a process group with the same id,
        // which is why stop can negate this value.
        m_state.group = ChildSpawn::spawn(invocation.executable, invocation.arguments,
            ChildSpawn::environment(invocation.environment),
            { pipes.nullInput.get(), pipes.output.writeEnd.get(), pipes.error.writeEnd.get() },
            ChildSpawn::Detachment::session);
    } catch (const ProcessRunnerError& error) {
        m_state.finished = true;
        throw BrewError::failed(error.message());
    }
    return m_state.group;
}

void BrewStreamingRunner::superviseUntilExit(
    pid_t child, Pipes& pipes, const Invocation& invocation, const LineCallback& deliver)
{
    // The child has its own copies by now. While this process kept a write end open, the pipes
    // would never report their end.
    pipes.nullInput.reset();
    pipes.output.writeEnd.reset();
    pipes.error.writeEnd.reset();
    ChildSpawn::setNonBlocking(pipes.output.readEnd);
    ChildSpawn::setNonBlocking(pipes.error.readEnd);
    pipes.exitNotice = Descriptor(int(::syscall(SYS_pidfd_open, child, 0)));

    const auto deadline = after(Clock::now(), invocation.timeLimit);
    // Also marks the phase: empty while the child runs and the time limit counts, set once it has
    // exited and only leftover output is awaited.
    std::optional<Clock::time_point> drainUntil;
    for (;;) {
        if (!drainUntil && hasExited(child)) drainUntil = after(Clock::now(), drainSeconds);
        const bool outputsOpen = pipes.output.readEnd.isOpen() || pipes.error.readEnd.isOpen();
        if (drainUntil && (!outputsOpen || Clock::now() >= *drainUntil)) return;
        // Reached again on each pass until the exit is seen; stop keeps the first reason and
        // merely repeats the kill.
        if (!drainUntil && Clock::now() >= deadline) stop(StopReason::timeout);

        std::vector<pollfd> polled;
        for (const Descriptor* fd : { &pipes.output.readEnd, &pipes.error.readEnd })
            if (fd->isOpen()) polled.push_back({ fd->get(), POLLIN, 0 });
        int wait = millisecondsUntil(drainUntil.value_or(deadline));
        // Polled only before the exit is seen: the descriptor stays readable afterwards and would
        // turn the drain into a busy loop.
        if (!drainUntil && pipes.exitNotice.isOpen())
            polled.push_back({ pipes.exitNotice.get(), POLLIN, 0 });
        else if (!drainUntil)
            wait = std::min(wait, int(kExitPoll.count()));
        // Past the time limit the group is dying: wait for the exit instead of spinning.
        if (wait == 0 && !drainUntil) wait = int(kExitPoll.count());
        // A timeout or an interrupting signal just goes round again, where exit and deadlines are
        // checked.
        if (::poll(polled.data(), nfds_t(polled.size()), wait) <= 0) continue;
        // Any event counts, not only POLLIN: a hang-up has to be read as well, so that
        // readAvailable meets the end and closes the pipe.
        for (const pollfd& entry : polled)
            if (entry.revents && entry.fd != pipes.exitNotice.get())
                readAvailable(pipes, entry.fd, invocation.collect, deliver);
    }
}

void BrewStreamingRunner::readAvailable(Pipes& pipes, int fd, bool collect, const LineCallback& deliver)
{
    const bool isOutput = fd == pipes.output.readEnd.get();
    Descriptor& end = isOutput ? pipes.output.readEnd : pipes.error.readEnd;
    char buffer[kChunk];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) { }
    if (count < 0 && errno == EAGAIN) return;
    // The end of the stream or a read error. Closing the descriptor takes it out of the next poll,
    // which would otherwise report it without pause.
    if (count <= 0) {
        end.reset();
        const std::lock_guard lock(m_mutex);
        (isOutput ? m_state.output : m_state.error).ended = true;
        return;
    }

    QStringList lines;
    bool prompt = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_state.finished) return;
        Stream& stream = isOutput ? m_state.output : m_state.error;
        prompt = splitLines(
            QByteArray::fromRawData(buffer, count), stream, isOutput && collect, !isOutput, lines);
        // Recorded before the lines are delivered, so a callback that stops the run on seeing the
        // prompt can't replace the reason. The kill follows after delivery.
        if (prompt && !m_state.stopReason) m_state.stopReason = StopReason::password;
    }
    // Lines are handed over outside the lock, so a caller may stop the run from its callback.
    for (const QString& line : lines)
        deliver(line);
    if (prompt) stop(StopReason::password);
}

bool BrewStreamingRunner::splitLines(
    const QByteArray& bytes, Stream& stream, bool collect, bool recordMeaningful, QStringList& lines)
{
    if (collect) stream.data.append(bytes);
    // Bytes before this point were searched by earlier calls. With "abc" pending and "de\nf"
    // arriving, the search starts at 3, finds the line feed at 5, yields "abcde" and leaves "f"
    // pending.
    const qsizetype scanStart = stream.pending.size();
    stream.pending.append(bytes);

    // The previous tail plus the whole chunk, so a prompt split across two reads is still seen.
    stream.detectionTail.append(bytes);
    // Checked on the raw bytes rather than on finished lines, because a prompt usually waits
    // without a line feed.
    const bool prompt = BrewService::needsPassword(QString::fromUtf8(stream.detectionTail));
    stream.detectionTail = stream.detectionTail.right(kDetectionTail);

    qsizetype lineStart = 0;
    for (qsizetype i = scanStart; i < stream.pending.size(); ++i) {
        const char byte = stream.pending.at(i);
        if (byte != '\n' && byte != '\r') continue;
        // Decoded only once the line is complete, so a UTF-8 character split across two reads
        // stays whole. In "\r\n" the carriage return ends the line and the line feed adds an empty
        // one, which is dropped.
        const QString line = QString::fromUtf8(stream.pending.constData() + lineStart, i - lineStart);
        lineStart = i + 1;
        if (!line.isEmpty()) lines.append(line);
        if (!recordMeaningful) continue;
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty()) {
            stream.lastMeaningfulLines.append(trimmed);
            keepLast(stream.lastMeaningfulLines, kMeaningfulLines);
        }
    }
    stream.pending.remove(0, lineStart);
    return prompt;
}

QByteArray BrewStreamingRunner::windUp(pid_t child, const Invocation& invocation, const LineCallback& deliver)
{
    State state;
    {
        const std::lock_guard lock(m_mutex);
        m_state.finished = true;
        // Reaped below, after which the id may name another process: no signal may follow.
        m_state.group = 0;
        // Copied so that the callbacks and exceptions below need no lock; a callback may call
        // stop, which takes it.
        state = m_state;
    }
    for (const Stream* stream : { &state.output, &state.error })
        if (!stream->pending.isEmpty()) deliver(QString::fromUtf8(stream->pending));
    ChildSpawn::forget(child);
    const int status = exitStatus(child);

    // The reason goes before the exit status: a child killed by stop would otherwise be reported
    // as having exited with 9.
    if (state.stopReason == StopReason::cancelled) throw CancellationError();
    if (state.stopReason == StopReason::password) throw BrewError::needsPassword(invocation.terminalCommand);
    if (state.stopReason == StopReason::timeout)
        throw BrewError::failed(QStringLiteral("%1 timed out after %2 seconds")
                                    .arg(invocation.toolName)
                                    .arg(qint64(invocation.timeLimit)));
    if (status == 0) return state.output.data;
    // The last error line may lack a line feed and is then still pending, so it is added here.
    const QString text
        = (state.error.lastMeaningfulLines + QStringList { QString::fromUtf8(state.error.pending) })
              .join(QLatin1Char('\n'));
    throw BrewError::failed(BrewService::failureText(text, status, invocation.toolName));
}

// The finished check and the test for a positive group guard the kill: before the launch the group
// is 0, and signalling 0 would hit the application's own process group. During the drain the group
// is still set, so a stop also reaches grandchildren that hold the pipes.
void BrewStreamingRunner::stop(StopReason reason)
{
    const std::lock_guard lock(m_mutex);
    if (m_state.finished) return;
    if (!m_state.stopReason) m_state.stopReason = reason;
    // The whole group: installers and downloads that brew started would otherwise keep its lock.
    if (m_state.group > 0) ::kill(-m_state.group, SIGKILL);
}

} // namespace vellumtide
