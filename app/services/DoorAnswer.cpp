#include "services/DoorAnswer.h"

#include "trash/TrashTexts.h"

#include <QRegularExpression>

#include <algorithm>

namespace mossgate {

using vellumtide::RunningProcess;

// The door names each program as "sim (process 4242)" (TrashTexts::inUse). A process counts only where it
// runs under the name the words give it, so a name that itself reads "(process 1)" names no other process.
DoorAnswer DoorAnswer::of(const QString& words)
{
    DoorAnswer answer { words, {} };
    const QString inUse = vellumtide::TrashTexts::inUse(QString());
    if (!words.startsWith(inUse)) return answer;
    static const QRegularExpression named(QStringLiteral(R"( \(process ([0-9]+)\))"));
    for (auto found = named.globalMatch(words, inUse.size()); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        const std::optional<RunningProcess> process = RunningProcess::of(match.captured(1).toLongLong());
        if (!process || !words.left(match.capturedStart()).endsWith(process->command)) continue;
        if (!answer.holders.contains(*process)) answer.holders.append(*process);
    }
    return answer;
}

bool DoorAnswer::isHeld() const
{
    return std::any_of(
        holders.cbegin(), holders.cend(), [](const RunningProcess& process) { return process.isRunning(); });
}

} // namespace mossgate
