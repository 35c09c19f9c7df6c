#pragma once

#include "scan/ArtifactKind.h"
#include "scan/CatalogTier.h"

#include <QHashFunctions>

namespace vellumtide {

// What the artifact catalog knows about one folder name.
struct CatalogMatch {
    ArtifactKind kind = ArtifactKind::unknown;
    CatalogTier tier = CatalogTier::medium;

    bool operator==(const CatalogMatch&) const = default;
};

// Hashes the kind's raw value, then the tier.
size_t qHash(const CatalogMatch& match, size_t seed = 0);

} // namespace vellumtide
