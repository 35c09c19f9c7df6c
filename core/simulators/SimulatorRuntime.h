#pragma once

#include "simulators/SimPlatform.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vellumtide {

// One installed simulator runtime: the operating-system image simulators boot from.
struct SimulatorRuntime {
    QString id; // the tool's identifier of the image, what deletion takes
    SimPlatform platform = SimPlatform::other;
    QString version; // dotted numbers, as the tool prints them
    QString build; // empty when the tool gives none
    // The runtime type that devices name. Two installed builds of one version share it, so it does not
    // identify one runtime; empty when the tool gives none.
    QString runtimeIdentifier;
    qint64 sizeBytes = 0;
    std::optional<QDateTime> lastUsedAt;
    bool isDeletable = false; // false for runtimes Xcode itself manages, and when the tool does not say

    bool operator==(const SimulatorRuntime&) const = default;
};

size_t qHash(const SimulatorRuntime& runtime, size_t seed = 0);

} // namespace vellumtide
