#pragma once

#include "android/AndroidRow.h"

#include "android/AndroidAVD.h"

namespace mossgate {

// One emulator in the Emulators card.
class AVDRow final : public AndroidRow {
    Q_OBJECT
public:
    AVDRow(AndroidModel& model, const vellumtide::AndroidAVD& avd, QWidget* parent = nullptr);

    // Why the emulator can't be ticked, in words; empty when it can.
    static QString reasonKept(const vellumtide::AndroidAVD& avd);
    // Device, system image and last use, joined with " · ".
    static QString subtitle(const vellumtide::AndroidAVD& avd);
};

} // namespace mossgate
