/*
 * Finds system tools and runs them to completion, turning each way a run can fail into one line of
 * text. The checks go in order: start, timeout, crash, exit code.
 */
#include "support/ToolFailure.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace vellumtide::test {

QString systemTool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(
        name, { QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    if (!found.isEmpty()) return found;
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? name : onPath;
}

QString runTool(const QString& program, const QStringList& arguments, int timeoutMs, QByteArray* output)
{
    const QString name = QFileInfo(program).fileName();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return QStringLiteral("%1 could not be started: %2").arg(name, process.errorString());
    const bool finished = process.waitForFinished(timeoutMs);
    // Read before the timeout check, so a caller also gets what a tool wrote before it was killed.
    if (output) *output = process.readAllStandardOutput();
    if (!finished) {
        // The second wait reaps the killed process before its QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 did not finish within %2 s").arg(name).arg(timeoutMs / 1000);
    }
    // Checked first because an exit code means something only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit) return name + QStringLiteral(" crashed");
    if (process.exitCode() == 0) return {};
    // Trimming first keeps leading blank lines from being taken as the message.
    const QString said
        = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section(u'\n', 0, 0);
    if (said.isEmpty()) return QStringLiteral("%1 exited with %2").arg(name).arg(process.exitCode());
    // Most tools begin their complaint with their own name already.
    return said.startsWith(name + u':') ? said : name + QStringLiteral(": ") + said;
}

} // namespace vellumtide::test
