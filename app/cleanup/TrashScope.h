#pragma once

#include <QHashFunctions>
#include <QUuid>

#include <optional>

namespace mossgate {

// Which part of the selection a summary or a trash run covers. The value is its own identity, so a
// view can present one sheet per scope.
class TrashScope {
public:
    enum class Kind {
        project, // the ticked items of one project; no caches
        caches, // the ticked global caches; no items
        everything, // the ticked items of all projects and the ticked caches
    };

    static TrashScope project(const QUuid& id) { return { Kind::project, id }; }
    static TrashScope caches() { return { Kind::caches, QUuid() }; }
    static TrashScope everything() { return { Kind::everything, QUuid() }; }

    Kind kind() const { return m_kind; }
    // The project's id for a `project` scope, absent otherwise.
    std::optional<QUuid> projectID() const;

    bool operator==(const TrashScope&) const = default;

private:
    TrashScope(Kind kind, const QUuid& projectID)
        : m_kind(kind)
        , m_projectID(projectID)
    {
    }

    Kind m_kind;
    QUuid m_projectID;
};

size_t qHash(const TrashScope& scope, size_t seed = 0);

} // namespace mossgate
