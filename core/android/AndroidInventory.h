#pragma once

#include "android/AndroidAVD.h"
#include "android/AndroidComponent.h"

#include <QList>

namespace vellumtide {

// Everything Android on disk: SDK components in discovery order and AVDs sorted by name. Both lists
// empty stands for nothing installed.
struct AndroidInventory {
    QList<AndroidComponent> components;
    QList<AndroidAVD> avds;
    // Why the SDK folder was not read, in words; empty when it was.
    QString sdkRefusal {};
    // Why the AVD home was not read, in words; empty when it was.
    QString avdHomeRefusal {};

    bool isEmpty() const { return components.isEmpty() && avds.isEmpty(); }
    bool operator==(const AndroidInventory&) const = default;
};

} // namespace vellumtide
