#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <sys/types.h>

namespace vellumtide {

// Runs brew (or another package tool run the same way, such as flatpak) once as a child process and hands
// each line of its output to the caller as soon as the line is complete. One runner per invocation, never
// reused.
//
// brew starts in a session of its own (so sudo can never prompt on the application's terminal), with
// standard input from /dev/null and no descriptor of the application. A cancellation, a password
// prompt in either stream or the time limit kill its whole process group with SIGKILL; nothing is
// retried and nothing is ever answered.
class BrewStreamingRunner {
public:
    enum class StopReason { cancelled, password, timeout };

    struct Invocation {
        QString executable;
        QStringList arguments; // the executable not included
        QHash<QString, QString> environment; // the child's whole environment
        QString terminalCommand; // offered with BrewError::needsPassword
        double timeLimit = 0; // seconds
        bool collect = false; // keep standard output for the result
        QString toolName = QStringLiteral("brew"); // what the failure texts call the program
    };

    using LineCallback = std::function<void(const QString& line)>;

    // How long output is still read once brew has exited (a grandchild may hold the pipes open).
    static constexpr double drainSeconds = 1.0;

    // The application's own environment, which a child's is made from.
    static QHash<QString, QString> applicationEnvironment();

    BrewStreamingRunner() = default;
    BrewStreamingRunner(const BrewStreamingRunner&) = delete;
    BrewStreamingRunner& operator=(const BrewStreamingRunner&) = delete;

    // Blocks until brew has exited and its output is drained; call it from a worker thread. Lines go to
    // `onLine` on this thread, one at a time, in the order read across both streams; a line separator is
    // a line feed or a carriage return, empty lines are dropped, and an unfinished last line comes at the
    // end. Returns standard output when collecting, else nothing.
    //
    // Throws CancellationError when `stop` was requested (before, during or even after a successful
    // run: no line is delivered after the request); BrewError::needsPassword when brew asked for a
    // password; BrewError::failed for a launch failure, the time limit, or a non-zero exit (the last
    // meaningful lines of standard error, else "brew exited with N").
    QByteArray run(const Invocation& invocation, const LineCallback& onLine, std::stop_token stop = {});

    // Records the first reason and kills the running group; ignored once the run is wound up. Any
    // thread, any time; a stop before the launch keeps brew from starting.
    void stop(StopReason reason);

private:
    struct Stream {
        QByteArray data;
        QByteArray pending;
        QByteArray detectionTail;
        QStringList lastMeaningfulLines;
        bool ended = false;
    };

    struct State {
        Stream output;
        Stream error;
        std::optional<StopReason> stopReason;
        bool finished = false;
        pid_t group = 0; // while brew runs and is not reaped
    };

    struct Pipes;

    pid_t launch(const Invocation& invocation, const Pipes& pipes);
    void superviseUntilExit(
        pid_t child, Pipes& pipes, const Invocation& invocation, const LineCallback& deliver);
    void readAvailable(Pipes& pipes, int fd, bool collect, const LineCallback& deliver);
    QByteArray windUp(pid_t child, const Invocation& invocation, const LineCallback& deliver);

    // Feeds one chunk into a stream; returns whether it holds a password prompt. Lock held.
    static bool splitLines(
        const QByteArray& bytes, Stream& stream, bool collect, bool recordMeaningful, QStringList& lines);

    std::mutex m_mutex;
    State m_state;
};

} // namespace vellumtide
