#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vellumtide {

// A process as the kernel knows it at one moment: its id, its name and when it started (clock ticks since
// boot, /proc/<pid>/stat), so that an id the kernel has since given to a later process is told apart.
struct RunningProcess {
    qint64 pid = 0;
    QString command; // the kernel's name of it (/proc/<pid>/comm), at most 15 bytes
    QByteArray started;

    // The process running under `pid` now; nothing when none does or it can't be read.
    static std::optional<RunningProcess> of(qint64 pid);
    // Whether this very process still runs: its id is held by a process of the same start.
    bool isRunning() const;

    bool operator==(const RunningProcess&) const = default;
};

} // namespace vellumtide
