#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vellumtide {

// One simulator device. It runs on the runtimes whose runtimeIdentifier equals its own.
struct SimulatorDevice {
    QString id; // the device's udid
    QString name; // the udid when the tool gives no name
    QString runtimeIdentifier;
    bool isAvailable = true;
    bool isBooted = false;
    qint64 dataSizeBytes = 0;
    std::optional<QDateTime> lastBootedAt;
    // The device's data folder as the tool reports it ("<set>/<udid>/data"); empty when it gives none.
    QString dataPath {};
    // Why the device is neither counted, erased nor deleted: the tool would wipe a folder that is not
    // certainly the device's own (`SimulatorService::deviceRefusal`).
    std::optional<QString> leftAlone {};

    bool operator==(const SimulatorDevice&) const = default;
};

size_t qHash(const SimulatorDevice& device, size_t seed = 0);

} // namespace vellumtide
