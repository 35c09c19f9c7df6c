/*
 * Decodes strerror's text for an errno value from the local 8-bit encoding.
 */
#include "base/ErrnoText.h"

#include <cstring>

namespace vellumtide {

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace vellumtide
