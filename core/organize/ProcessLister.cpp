/*
 * Turns a listing of processes and their current directories into one phrase saying who occupies a
 * folder. A caller takes the listing once and passes it to the folder question, which reads
 * nothing from the kernel's process list itself. There the matching processes are ranked by
 * command, and the winner is put into words for the user. The name tables are built on first use
 * and shared by the ranking and the wording.
 */
#include "organize/ProcessLister.h"

#include "base/FileUsers.h"

#include <QSet>
#include <QStringList>

namespace vellumtide::ProcessLister {

namespace {

const QStringList& priority()
{
    static const QStringList names { QStringLiteral("claude"), QStringLiteral("codex"),
        QStringLiteral("node"), QStringLiteral("bun"), QStringLiteral("deno"), QStringLiteral("python"),
        QStringLiteral("python3"), QStringLiteral("ruby"), QStringLiteral("java"), QStringLiteral("swift"),
        QStringLiteral("xcodebuild") };
    return names;
}

const QSet<QString>& shells()
{
    static const QSet<QString> names { QStringLiteral("zsh"), QStringLiteral("bash"), QStringLiteral("fish"),
        QStringLiteral("sh"), QStringLiteral("-zsh"), QStringLiteral("-bash") };
    return names;
}

const QString& ignoredCommand()
{
    static const QString name = QStringLiteral("disclaimer");
    return name;
}

// Lower is more telling: the eleven listed names give 0 to 10, a shell 11, anything else 12. So
// "Node" gives 2, "zsh" 11 and "vim" 12.
qsizetype rank(const QString& command)
{
    const qsizetype position = priority().indexOf(command.toLower());
    if (position >= 0) return position;
    return shells().contains(command) ? priority().size() : priority().size() + 1;
}

} // namespace

std::optional<WorkingProcesses> workingProcesses(double timeoutSeconds)
{
    const FileUsers::WorkingFolders listed = FileUsers::workingFolders(timeoutSeconds);
    if (listed.doubt) return std::nullopt;
    WorkingProcesses processes;
    for (const FileUsers::WorkingFolder& process : listed.processes)
        processes.append({ process.pid, process.command, process.path });
    return processes;
}

std::optional<QString> displayName(const QString& command)
{
    const QString lowered = command.toLower();
    if (lowered == QLatin1String("claude")) return QStringLiteral("Claude Code");
    if (lowered == QLatin1String("codex")) return QStringLiteral("Codex");
    if (shells().contains(lowered)) return QStringLiteral("a terminal");
    return std::nullopt;
}

std::optional<QString> busyText(const QString& folder, const WorkingProcesses& processes)
{
    // Kept in step with `processes`, since the indexes that come back are used on both lists.
    QStringList workingFolders;
    for (const WorkingProcess& process : processes)
        workingFolders.append(process.cwd);
    WorkingProcesses matches;
    for (const qsizetype index : FileUsers::workingInside(folder, workingFolders))
        matches.append(processes[index]);
    if (matches.isEmpty()) return std::nullopt;
    WorkingProcesses telling;
    for (const WorkingProcess& process : matches)
        if (process.command != ignoredCommand()) telling.append(process);
    // An ignored command still occupies the folder, so it counts when alone; this also keeps
    // `telling` from being empty for front().
    if (telling.isEmpty()) telling = matches;
    const WorkingProcess* chosen = &telling.front();
    // For zsh, node and claude the best rank goes 11, 2, 0.
    for (const WorkingProcess& process : telling)
        if (rank(process.command) < rank(chosen->command)) chosen = &process;
    if (const auto name = displayName(chosen->command)) return name;
    if (!chosen->command.isEmpty()) return chosen->command;
    return QStringLiteral("process ") + QString::number(chosen->pid);
}

} // namespace vellumtide::ProcessLister
