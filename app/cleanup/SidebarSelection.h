#pragma once

#include <QHashFunctions>
#include <QUuid>

#include <optional>

namespace mossgate {

// What the main window shows. Only `project` carries a payload; the case order is part of the contract.
class SidebarSelection {
public:
    enum class Kind {
        overview,
        project,
        globalCaches,
        simulators,
        docker,
        aiModels,
        android,
        apps,
        organize,
        archived
    };

    // A page without payload; `Kind::project` needs project() instead.
    explicit SidebarSelection(Kind kind);
    static SidebarSelection project(const QUuid& id);

    Kind kind() const { return m_kind; }
    // The project's id for a `project` selection, absent for every page.
    std::optional<QUuid> projectID() const;

    bool operator==(const SidebarSelection&) const = default;

private:
    SidebarSelection(Kind kind, const QUuid& projectID);

    Kind m_kind;
    QUuid m_projectID;
};

size_t qHash(const SidebarSelection& selection, size_t seed = 0);

} // namespace mossgate
