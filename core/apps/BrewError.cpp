/*
 * Builds the password error, whose payload is the bare command while the message adds an
 * explanation before it.
 */
#include "apps/BrewError.h"

#include "base/PlatformWords.h"

namespace vellumtide {

BrewError BrewError::needsPassword(const QString& command)
{
    return { Kind::needsPassword, command,
        QStringLiteral("This update needs %1 password. Run it in Terminal: ")
                .arg(PlatformWords::yourComputer())
            + command };
}

} // namespace vellumtide
