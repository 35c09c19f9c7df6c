/*
 * Hashes a session over every field its equality compares; has_value() beside each optional's
 * fallback gives an absent title and an empty one different input.
 */
#include "agents/AgentSession.h"

#include <QHashFunctions>

namespace vellumtide {

size_t qHash(const AgentSession& session, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(session.agent), session.id,
        session.desktopID.value_or(QString()), session.desktopID.has_value(),
        session.title.value_or(QString()), session.title.has_value(), session.cwd,
        session.updatedAt.value_or(QDateTime()), session.updatedAt.has_value());
}

} // namespace vellumtide
