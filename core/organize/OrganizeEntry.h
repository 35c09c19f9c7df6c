#pragma once

#include "organize/OrganizeCandidate.h"
#include "organize/OrganizeStatus.h"

#include <QString>

#include <optional>

namespace vellumtide {

// One planned move: a candidate, the group folder it goes into and whether it can go now.
struct OrganizeEntry {
    OrganizeCandidate candidate;
    std::optional<QString> group; // absent in the flat layout
    QString destinationRoot; // the projects folder
    OrganizeStatus status;

    // The projects folder, the group when there is one, and the candidate's name, joined with '/'.
    QString destination() const
    {
        return destinationRoot + u'/' + (group ? *group + u'/' : QString()) + candidate.name();
    }
    bool operator==(const OrganizeEntry&) const = default;
};

} // namespace vellumtide
