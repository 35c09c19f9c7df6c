/*
 * Builds the value that names the page on show; a project id leaves it only when the kind is
 * `project`, so callers test the optional, not the id.
 */
#include "cleanup/SidebarSelection.h"

namespace mossgate {

SidebarSelection::SidebarSelection(Kind kind)
    : SidebarSelection(kind, QUuid())
{
    Q_ASSERT(kind != Kind::project);
}

SidebarSelection::SidebarSelection(Kind kind, const QUuid& projectID)
    : m_kind(kind)
    , m_projectID(projectID)
{
}

SidebarSelection SidebarSelection::project(const QUuid& id)
{
    return { Kind::project, id };
}

std::optional<QUuid> SidebarSelection::projectID() const
{
    if (m_kind != Kind::project) return std::nullopt;
    return m_projectID;
}

size_t qHash(const SidebarSelection& selection, size_t seed)
{
    // Pages hash with a null id, so the kind alone tells them apart.
    return qHashMulti(seed, static_cast<int>(selection.kind()), selection.projectID().value_or(QUuid()));
}

} // namespace mossgate
