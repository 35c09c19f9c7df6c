/*
 * Joins three parts into the notice; `consequence` must read on after "so" and bring no full stop.
 */
#include "services/SetAsideNotice.h"

namespace mossgate {

QString setAsideNotice(const QString& store, const QString& consequence, const QString& keptAs)
{
    return store + QStringLiteral(" could not be read, so ") + consequence
        + QStringLiteral(". The unreadable file was kept as ") + keptAs + u'.';
}

} // namespace mossgate
