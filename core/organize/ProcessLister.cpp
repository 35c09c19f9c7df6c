#include "organize/ProcessLister.h"

#include "base/PathContainment.h"
#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QCoreApplication>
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

qsizetype rank(const QString& command)
{
    const qsizetype position = priority().indexOf(command.toLower());
    if (position >= 0) return position;
    return shells().contains(command) ? priority().size() : priority().size() + 1;
}

std::optional<qint64> processId(const QByteArray& value)
{
    if (value.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 pid = value.toLongLong(&ok, 10);
    // toLongLong also takes surrounding spaces; lsof never writes them, so such a line is not a number.
    if (!ok || value.trimmed().size() != value.size()) return std::nullopt;
    return pid;
}

} // namespace

std::optional<WorkingProcesses> workingProcesses(double timeoutSeconds)
{
    try {
        const ProcessResult result = ProcessRunner::run(ToolPaths::path(ToolPaths::Tool::lsof),
            { QStringLiteral("-a"), QStringLiteral("-d"), QStringLiteral("cwd"), QStringLiteral("-F"),
                QStringLiteral("pcn") },
            std::nullopt, {}, timeoutSeconds);
        return parse(result.standardOutput, QCoreApplication::applicationPid());
    } catch (const ProcessRunnerError&) {
        return std::nullopt;
    }
}

WorkingProcesses parse(const QByteArray& fields, qint64 ownPid)
{
    WorkingProcesses processes;
    std::optional<qint64> pid;
    QString command;
    for (const QByteArray& line : fields.split('\n')) {
        if (line.isEmpty()) continue;
        const QByteArray value = line.mid(1);
        switch (line.front()) {
        case 'p':
            pid = processId(value);
            command.clear();
            break;
        case 'c':
            command = QString::fromUtf8(value);
            break;
        case 'n':
            if (pid && *pid != ownPid) processes.append({ *pid, command, QString::fromUtf8(value) });
            break;
        default:
            break;
        }
    }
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
    WorkingProcesses matches;
    for (const WorkingProcess& process : processes)
        if (PathContainment::isOrLiesIn(process.cwd, folder)) matches.append(process);
    if (matches.isEmpty()) return std::nullopt;
    WorkingProcesses telling;
    for (const WorkingProcess& process : matches)
        if (process.command != ignoredCommand()) telling.append(process);
    if (telling.isEmpty()) telling = matches;
    const WorkingProcess* chosen = &telling.front();
    for (const WorkingProcess& process : telling)
        if (rank(process.command) < rank(chosen->command)) chosen = &process;
    if (const auto name = displayName(chosen->command)) return name;
    if (!chosen->command.isEmpty()) return chosen->command;
    return QStringLiteral("process ") + QString::number(chosen->pid);
}

} // namespace vellumtide::ProcessLister
