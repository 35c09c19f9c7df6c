#pragma once

#include "platform/Updater.h"

namespace mossgate {

// The updater where no software-update framework exists: a check can never be started, automatic
// checks are off and stay off. Updates come from wherever the application was installed from.
class UnavailableUpdater final : public Updater {
    Q_OBJECT
public:
    using Updater::Updater;

    bool isAvailable() const override { return false; }
    void start(const UpdaterDelegate*) override { }
    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override { }
    void checkForUpdates() override { }
};

} // namespace mossgate
