#pragma once

namespace vellumtide {

// How conclusive an artifact folder's name is. `high`: the name alone settles it. `medium`: the name
// is common enough to hold sources or the user's own files (build, bin, output), so it is safe only where git
// ignores it, a tool of the project makes it and it holds nothing of the user's (Classifier).
enum class CatalogTier { high, medium };

} // namespace vellumtide
