/*
 * Builds the Apps model's options for a real system, from the caller's home folder and the
 * platform's own services.
 */
#include "apps/AppsModelOptions.h"

#include "platform/SystemAlertPresenter.h"
#include "platform/SystemWorkspaceOpener.h"

#include "apps/AppRemover.h"
#include "platform/RunningProcesses.h"

namespace mossgate {

AppsModelOptions AppsModelOptions::standard(const QString& home)
{
    // door is not assigned below, so it keeps what TrashService::Steps sets up by default.
    AppsModelOptions options;
    options.home = home;
    options.roots = vellumtide::AppRemover::defaultRoots();
    options.platform = vellumtide::AppInventory::Platform::system();
    options.isRunning = [](const vellumtide::InstalledApp& app) {
        return vellumtide::RunningProcesses::isRunningFrom(app.url);
    };
    options.opener = std::make_shared<SystemWorkspaceOpener>();
    options.alerts = std::make_shared<SystemAlertPresenter>();
    return options;
}

} // namespace mossgate
