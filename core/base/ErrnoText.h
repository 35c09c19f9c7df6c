#pragma once

#include <QString>

namespace vellumtide {

// The system's words for the errno value `code` ("No space left on device"), as every message that
// passes on a failed system call quotes them.
QString errnoText(int code);

} // namespace vellumtide
