#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vellumtide {

// Which applications have files open, asked of lsof and ps. The answer fails closed: anything short of a
// clean answer from both tools comes back as a doubt, never as "nobody", so that a caller about to remove
// the files can leave them alone.
namespace OpenFileHolders {

struct Setup {
    // The tools to run; absent when they are not installed.
    std::optional<QString> lsof;
    std::optional<QString> ps;
    // Seconds each run may take.
    double timeout = 10;

    // lsof and ps from the tool table.
    static Setup standard();
};

struct Answer {
    // The holders' command names (last path components), each once, sorted by plain comparison.
    QStringList applications;
    // Why the holders could not be known ("lsof exited with 2"); the applications are then empty.
    std::optional<QString> doubt;

    bool operator==(const Answer&) const = default;
};

// Runs `lsof -t -- <paths>` (see `listing`), then `ps -o comm= -p <id>` once per process id it printed.
// A doubt: a listing's doubt, an id that is not a positive number, a ps run that fails or prints nothing,
// a missing tool, a launch failure, a time-out or a stop on `stop`. Blocks while the tools run: call it on
// a worker.
Answer of(const QStringList& paths, const Setup& setup = Setup::standard(), std::stop_token stop = {});

// `folder` itself and everything below it but links (no process holds a link, and lsof would ask about
// what it points to), sorted; nothing when a folder in it can't be read, as what it holds would go
// unchecked. Asking lsof about each of them is the one way
// its answer is the same on every file system: `lsof +D` leaves out files whose device differs from their
// folder's, and on an overlay (a container's, a devcontainer's) every file's does.
std::optional<QStringList> pathsIn(const QString& folder);

struct Listing {
    // What the runs printed on standard output, one after the other.
    QByteArray output;
    // Why the output can't be trusted ("lsof exited with 2", "lsof reported: <its first line>").
    std::optional<QString> doubt;
};

// Runs `lsof <options> -- <paths>`, a few hundred paths at a time so that no command line gets too long;
// nothing runs for no paths. A run answers with status 0, or 1 (some of the files nobody has open) and
// nothing on standard error; any other status, or anything on standard error (a file it could not
// stat, a process it could not read), makes the listing a doubt. A missing tool, a launch failure, a
// time-out or a stop throws ProcessRunnerError.
Listing listing(const QString& lsof, const QStringList& options, const QStringList& paths, double timeout,
    std::stop_token stop = {});

} // namespace OpenFileHolders

} // namespace vellumtide
