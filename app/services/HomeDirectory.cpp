/*
 * Settles the home folder the program works under: one given on the command line wins over the
 * account's own.
 */
#include "services/HomeDirectory.h"

#include "agents/AgentHistoryIndex.h"
#include "platform/CommandLine.h"

#include <QCoreApplication>
#include <QDir>

namespace mossgate {

using vellumtide::AgentHistoryIndex;

std::optional<QString> homeOverride(const QStringList& arguments)
{
    const std::optional<QString> home = CommandLine::argumentValue(QStringLiteral("--home"), arguments);
    if (!home) return std::nullopt;
    return AgentHistoryIndex::normalize(*home);
}

const std::optional<QString>& homeOverride()
{
    // The application object must exist before the first call: without it Qt gives an empty
    // argument list, and "no override" would be kept for the run.
    static const std::optional<QString> value = homeOverride(QCoreApplication::arguments());
    return value;
}

QString resolvedHomeDirectory()
{
    if (const std::optional<QString>& override = homeOverride()) return *override;
    return AgentHistoryIndex::normalize(QDir::homePath());
}

} // namespace mossgate
