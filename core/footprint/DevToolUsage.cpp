/*
 * Adds up the byte counts of an area's components in 64 bits.
 */
#include "footprint/DevToolUsage.h"

namespace vellumtide {

qint64 DevToolUsage::totalBytes() const
{
    qint64 total = 0;
    for (const DevToolComponent& component : components)
        total += component.bytes;
    return total;
}

} // namespace vellumtide
