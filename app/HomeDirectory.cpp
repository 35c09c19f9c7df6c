/*
 * Settles the home folder: the path after --home if given, else the user's own, both normalized
 * the same way.
 */
#include "HomeDirectory.h"

#include "agents/AgentHistoryIndex.h"

#include <QCoreApplication>
#include <QDir>

namespace mossgate {

using vellumtide::AgentHistoryIndex;

std::optional<QString> homeOverride(const QStringList& arguments)
{
    const qsizetype option = arguments.indexOf(QStringLiteral("--home"));
    // A trailing --home has no value and counts as absent.
    if (option < 0 || option + 1 >= arguments.size()) return std::nullopt;
    return AgentHistoryIndex::normalize(arguments.at(option + 1));
}

const std::optional<QString>& homeOverride()
{
    // Evaluated at the first call only, so the application object must exist by then.
    static const std::optional<QString> value = homeOverride(QCoreApplication::arguments());
    return value;
}

QString resolvedHomeDirectory()
{
    if (const std::optional<QString>& override = homeOverride()) return *override;
    return AgentHistoryIndex::normalize(QDir::homePath());
}

} // namespace mossgate
