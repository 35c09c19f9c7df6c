/*
 * Runs outside programs, either waiting up to the time limit for their output or leaving them to
 * run on their own.
 */
#include "platform/SystemProcessLauncher.h"

#include "base/ProcessRunner.h"

#include <QProcess>

namespace mossgate {

SystemProcessLauncher::SystemProcessLauncher(double timeoutSeconds)
    : m_timeoutSeconds(timeoutSeconds)
{
}

std::optional<QByteArray> SystemProcessLauncher::run(const QString& program, const QStringList& arguments)
{
    try {
        return vellumtide::ProcessRunner::run(program, arguments, std::nullopt, {}, m_timeoutSeconds)
            .standardOutput;
    } catch (const vellumtide::ProcessRunnerError&) {
        // Every failure the runner throws becomes "none"; its details are dropped here.
        return std::nullopt;
    }
}

bool SystemProcessLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace mossgate
