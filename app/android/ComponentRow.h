#pragma once

#include "android/AndroidRow.h"

#include "android/AndroidComponent.h"

namespace mossgate {

// One SDK package in the card of its kind.
class ComponentRow final : public AndroidRow {
    Q_OBJECT
public:
    ComponentRow(
        AndroidModel& model, const vellumtide::AndroidComponent& component, QWidget* parent = nullptr);

    // A system image's label when its folder gives one, an NDK's display name with its version, else
    // the display name.
    static QString title(const vellumtide::AndroidComponent& component);
};

} // namespace mossgate
