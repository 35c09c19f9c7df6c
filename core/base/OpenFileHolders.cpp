#include "base/OpenFileHolders.h"

#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vellumtide::OpenFileHolders {

namespace {

struct Doubt {
    QString reason;
};

ProcessResult run(const std::optional<QString>& tool, const char* name, const QStringList& arguments,
    const Setup& setup, std::stop_token stop)
{
    if (!tool) throw Doubt { QStringLiteral("%1 is not installed").arg(QLatin1String(name)) };
    ProcessResult result;
    try {
        result = ProcessRunner::run(*tool, arguments, std::nullopt, {}, setup.timeout, stop);
    } catch (const ProcessRunnerError& error) {
        throw Doubt { error.message() };
    }
    if (stop.stop_requested()) throw Doubt { QStringLiteral("the check was stopped") };
    return result;
}

QString firstLine(const QString& text)
{
    return text.trimmed().section(u'\n', 0, 0).trimmed();
}

QSet<QString> processIDs(const QStringList& paths, const Setup& setup, std::stop_token stop)
{
    const ProcessResult lsof = run(
        setup.lsof, "lsof", QStringList { QStringLiteral("-t"), QStringLiteral("--") } + paths, setup, stop);
    if (!lsof.standardError.isEmpty())
        throw Doubt { QStringLiteral("lsof reported: ") + firstLine(lsof.errorText()) };
    // lsof says "nobody" by exiting 1 without a word; an exit 1 with output is not that answer.
    if (lsof.exitCode == 1 && lsof.standardOutput.isEmpty()) return {};
    if (lsof.exitCode != 0) throw Doubt { QStringLiteral("lsof exited with %1").arg(lsof.exitCode) };
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList pieces = lsof.outputText().split(whitespace, Qt::SkipEmptyParts);
    return QSet<QString>(pieces.cbegin(), pieces.cend());
}

QString commandName(const QString& piece, const Setup& setup, std::stop_token stop)
{
    bool ok = false;
    const int id = piece.toInt(&ok, 10);
    if (!ok || id <= 0)
        throw Doubt { QStringLiteral("lsof printed an unexpected process id \u201C%1\u201D").arg(piece) };
    const ProcessResult ps = run(setup.ps, "ps",
        { QStringLiteral("-o"), QStringLiteral("comm="), QStringLiteral("-p"), QString::number(id) }, setup,
        stop);
    const QString command = ps.outputText().trimmed();
    if (ps.exitCode != 0 || command.isEmpty())
        throw Doubt { QStringLiteral("ps could not name process %1").arg(id) };
    return command.section(u'/', -1);
}

} // namespace

Setup Setup::standard()
{
    return { ToolPaths::find(ToolPaths::Tool::lsof), ToolPaths::find(ToolPaths::Tool::ps) };
}

Answer of(const QStringList& paths, const Setup& setup, std::stop_token stop)
{
    try {
        QSet<QString> names;
        for (const QString& piece : processIDs(paths, setup, stop))
            names.insert(commandName(piece, setup, stop));
        QStringList sorted(names.cbegin(), names.cend());
        std::sort(sorted.begin(), sorted.end());
        return { sorted, std::nullopt };
    } catch (const Doubt& doubt) {
        return { {}, doubt.reason };
    }
}

} // namespace vellumtide::OpenFileHolders
