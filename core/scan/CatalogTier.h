#pragma once

namespace vellumtide {

// How conclusive an artifact folder's name is. `high`: the name alone settles it. `medium`: the name
// is common enough to hold sources (build, bin), so only git ignoring it makes it safe.
enum class CatalogTier { high, medium };

} // namespace vellumtide
