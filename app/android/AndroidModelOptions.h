#pragma once

#include "android/AndroidCatalog.h"

#include <QString>

#include <functional>
#include <memory>

namespace mossgate {

class WorkspaceOpener;

// What the Android model reaches outside itself through. Tests replace each.
struct AndroidModelOptions {
    // The home folder the SDK and AVD locations are found under.
    QString home;
    // Read afresh for every load and removal.
    std::function<vellumtide::AndroidCatalog::Environment()> environment;
    vellumtide::AndroidCatalog::ProcessCheck check {};
    vellumtide::AndroidCatalog::RemovalSteps steps = vellumtide::AndroidCatalog::RemovalSteps::standard();
    // Shows an item in the file manager.
    std::shared_ptr<WorkspaceOpener> opener;

    // The application's home folder, the process environment, the tools from the tool table, the
    // file system and the platform's opener.
    static AndroidModelOptions standard();
};

} // namespace mossgate
