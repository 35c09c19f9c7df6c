#pragma once

#include <QString>

namespace vellumtide::RunningProcesses {

// Whether some process of this machine runs a program that lies inside the folder `bundle`, or is the
// program `bundle` itself (links resolved on both sides), as /proc/<pid>/exe tells. Processes whose program
// cannot be read (another user's, without the rights to look) do not count. `procRoot` is where the process
// table is read.
bool isRunningFrom(const QString& bundle, const QString& procRoot = QStringLiteral("/proc"));

} // namespace vellumtide::RunningProcesses
