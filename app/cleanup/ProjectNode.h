#pragma once

#include "scan/Project.h"

#include <QList>

#include <optional>

namespace mossgate {

// One entry of the sidebar's project tree. `children` are already sorted (and filtered); a leaf has
// none rather than an empty list.
struct ProjectNode {
    vellumtide::Project project;
    std::optional<QList<ProjectNode>> children;

    QUuid id() const { return project.id; }

    bool operator==(const ProjectNode&) const = default;
};

} // namespace mossgate
