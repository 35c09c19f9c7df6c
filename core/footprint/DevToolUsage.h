#pragma once

#include "footprint/DevToolArea.h"
#include "footprint/DevToolComponent.h"

#include <QList>

namespace vellumtide {

// The footprint of one area: its measured folders in the order they are looked for, never empty when
// produced by a measurement.
struct DevToolUsage {
    DevToolArea area = DevToolArea::docker;
    QList<DevToolComponent> components;

    // The components' bytes added up; 0 for none.
    qint64 totalBytes() const;

    bool operator==(const DevToolUsage&) const = default;
};

} // namespace vellumtide
