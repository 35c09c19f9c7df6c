#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vellumtide {

// Which applications have files open, asked of the kernel by identity (FileUsers). The answer fails
// closed: anything short of a whole answer comes back as a doubt, never as "nobody", so that a caller
// about to remove the files can leave them alone.
namespace OpenFileHolders {

struct Setup {
    // Seconds the check may take.
    double timeout = 10;

    static Setup standard() { return {}; }
};

struct Answer {
    // The holders' command names, each once, sorted by plain comparison.
    QStringList applications;
    // Why the holders could not be known ("the file system at /media/stick did not answer within 10
    // seconds"); the applications are then empty.
    std::optional<QString> doubt;

    bool operator==(const Answer&) const = default;
};

// The processes that use any of `paths` (a folder with all it holds) by open files, working or root
// folders or mapped files. Blocks at most `setup.timeout` seconds: call it on a worker.
Answer of(const QStringList& paths, const Setup& setup = Setup::standard(), std::stop_token stop = {});

} // namespace OpenFileHolders

} // namespace vellumtide
