/*
 * Gives out a scope's project id only for the `project` kind, and hashes by kind and that id.
 */
#include "cleanup/TrashScope.h"

namespace mossgate {

std::optional<QUuid> TrashScope::projectID() const
{
    if (m_kind != Kind::project) return std::nullopt;
    return m_projectID;
}

size_t qHash(const TrashScope& scope, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(scope.kind()), scope.projectID().value_or(QUuid()));
}

} // namespace mossgate
