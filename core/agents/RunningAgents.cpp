/*
 * Tells whether a coding agent works in given folders, by asking FileUsers for the processes there
 * and comparing their command names exactly.
 */
#include "agents/RunningAgents.h"

#include "base/FileUsers.h"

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
        const FileUsers::Answer found
            = FileUsers::of(folders, { FileUsers::Use::workingFolder, timeoutSeconds });
        // Doubt is checked before the users found, since an incomplete list without an agent would
        // not prove that none is there.
        if (found.doubt) return unchecked();
        for (const FileUsers::User& user : found.users)
            if (isAgent(user.command)) return user.command;
        return std::nullopt;
    };
}

} // namespace vellumtide
