#pragma once

#include <QList>
#include <QString>

#include <optional>

class QByteArray;

namespace vellumtide {

// Which processes work inside a folder, so that Organize never moves a folder while a program has its
// current directory there.
namespace ProcessLister {

// One process's current directory as lsof lists it.
struct WorkingProcess {
    qint64 pid = 0;
    QString command; // as lsof reports it; may be empty
    QString cwd;

    bool operator==(const WorkingProcess&) const = default;
};

using WorkingProcesses = QList<WorkingProcess>;

// The current directory of every other process, in lsof's order (`lsof -a -d cwd -F pcn` through the
// tool table), whatever lsof's exit status. Nothing when the listing can't be taken (no lsof, a launch
// failure, `timeoutSeconds` passed): that is not the same as nobody working anywhere. Blocks while lsof
// runs.
std::optional<WorkingProcesses> workingProcesses(double timeoutSeconds = 20.0);

// lsof's field output: "p<pid>" starts a process (and clears its command), "c<command>" names it, each
// "n<path>" adds a record for the current process. Lines of other fields, and "n" lines without a valid
// process id before them, are skipped. The process `ownPid` is left out.
WorkingProcesses parse(const QByteArray& fields, qint64 ownPid);

// "Claude Code", "Codex" or "a terminal" for the command (compared in lower case), else nothing.
std::optional<QString> displayName(const QString& command);

// Who works in `folder` or below it, named by the most telling process: an agent before an interpreter
// before a shell before the rest, the earlier one among equals; "disclaimer" only when nothing else
// works there. Nothing when no process does.
std::optional<QString> busyText(const QString& folder, const WorkingProcesses& processes);

} // namespace ProcessLister

} // namespace vellumtide
