/*
 * Builds the options for the running application; the process check and the removal steps are not
 * assigned, so they keep the struct's defaults.
 */
#include "android/AndroidModelOptions.h"

#include "platform/SystemWorkspaceOpener.h"
#include "services/HomeDirectory.h"

namespace mossgate {

AndroidModelOptions AndroidModelOptions::standard()
{
    AndroidModelOptions options;
    options.home = resolvedHomeDirectory();
    options.environment = vellumtide::AndroidCatalog::processEnvironment;
    options.opener = std::make_shared<SystemWorkspaceOpener>();
    return options;
}

} // namespace mossgate
