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

// Runs `lsof -t -- <paths>`, then `ps -o comm= -p <id>` once per process id it printed. lsof answers
// with exit status 0, or with status 1 and nothing on either stream (nobody has the files open); any
// other status, anything on its standard error, an id that is not a positive number, a ps run that fails
// or prints nothing, a missing tool, a launch failure, a time-out or a stop on `stop` is a doubt.
// Blocks while the tools run: call it on a worker.
Answer of(const QStringList& paths, const Setup& setup = Setup::standard(), std::stop_token stop = {});

} // namespace OpenFileHolders

} // namespace vellumtide
