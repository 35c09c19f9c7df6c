#include "base/RunningProcess.h"

#include <QFile>

namespace vellumtide {

std::optional<RunningProcess> RunningProcess::of(qint64 pid)
{
    if (pid <= 0) return std::nullopt;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // "4242 (sim) S 1 …": the name may hold spaces and parentheses, so it ends at the last ')'.
    const QByteArray stat = file.readAll();
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open) return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    constexpr qsizetype startField = 19; // the 22nd of the line, counted after the name's
    if (fields.size() <= startField) return std::nullopt;
    return RunningProcess { pid, QString::fromUtf8(stat.mid(open + 1, close - open - 1)),
        fields[startField] };
}

bool RunningProcess::isRunning() const
{
    const std::optional<RunningProcess> now = of(pid);
    return now && now->started == started;
}

} // namespace vellumtide
