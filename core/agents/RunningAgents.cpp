#include "agents/RunningAgents.h"

#include "agents/AgentRelinker.h"
#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

namespace vellumtide {

namespace {

bool isAgent(const QString& command)
{
    return command == QLatin1String("claude") || command == QLatin1String("codex");
}

} // namespace

QString RunningAgents::unchecked()
{
    return QStringLiteral("?");
}

RunningAgentProbe RunningAgents::probe(double timeoutSeconds)
{
    return [timeoutSeconds](const QStringList& folders) -> std::optional<QString> {
        try {
            const ProcessResult result = ProcessRunner::run(ToolPaths::path(ToolPaths::Tool::lsof),
                { QStringLiteral("-w"), QStringLiteral("-d"), QStringLiteral("cwd"), QStringLiteral("-F"),
                    QStringLiteral("pcn") },
                std::nullopt, {}, timeoutSeconds);
            // lsof exits 1 when some process could not be read; what it did list still counts.
            if (result.exitCode != 0 && result.exitCode != 1) return unchecked();
            return agentIn(result.standardOutput, folders);
        } catch (const ProcessRunnerError&) {
            return unchecked();
        }
    };
}

std::optional<QString> RunningAgents::agentIn(const QByteArray& lsofFields, const QStringList& folders)
{
    QString command;
    for (const QByteArray& line : lsofFields.split('\n')) {
        if (line.isEmpty()) continue;
        const QString value = QString::fromUtf8(line.mid(1));
        switch (line.front()) {
        case 'p':
            command.clear();
            break;
        case 'c':
            command = value;
            break;
        case 'n':
            if (!isAgent(command)) break;
            for (const QString& folder : folders)
                if (AgentRelinker::isAffected(value, folder)) return command;
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace vellumtide
