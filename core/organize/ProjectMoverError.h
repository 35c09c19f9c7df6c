#pragma once

#include "base/Error.h"

namespace vellumtide {

// A move, an undo or a relink-only record refused before anything changed on disk, or a file-system step
// that failed; what() is the user's text.
class ProjectMoverError : public Error {
public:
    using Error::Error;
};

} // namespace vellumtide
