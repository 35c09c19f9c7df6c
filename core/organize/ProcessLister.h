#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// Which processes work inside a folder, so that Organize never moves a folder while a program has its
// current directory there.
namespace ProcessLister {

// One process's current directory as the kernel names it.
struct WorkingProcess {
    qint64 pid = 0;
    QString command; // the kernel's name of the process; may be empty
    QString cwd; // links resolved, nothing escaped: a newline or any byte of the name is itself

    bool operator==(const WorkingProcess&) const = default;
};

using WorkingProcesses = QList<WorkingProcess>;

// The current directory of every other process by process id, read from /proc (FileUsers::workingFolders),
// never from a tool's escaped text. Nothing when the listing can't be taken whole (a process that can't be
// read, `timeoutSeconds` passed): that is not the same as nobody working anywhere, and Organize moves
// nothing on it.
std::optional<WorkingProcesses> workingProcesses(double timeoutSeconds = 20.0);

// "Claude Code", "Codex" or "a terminal" for the command (compared in lower case), else nothing.
std::optional<QString> displayName(const QString& command);

// Who works in `folder` or below it (by the folder each path shows, FileUsers::workingInside: the
// kernel's working folders are resolved, `folder` may be reached through links), named by the most telling
// process: an agent before an interpreter before a shell before the rest, the earlier one among equals;
// "disclaimer" only when nothing else works there. Nothing when no process does.
std::optional<QString> busyText(const QString& folder, const WorkingProcesses& processes);

} // namespace ProcessLister

} // namespace vellumtide
