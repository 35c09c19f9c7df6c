/*
 * Fills in the real lookup and opener for Docker Desktop; the lookup is stored as a function, so
 * it searches at each call, not here.
 */
#include "docker/DockerModelOptions.h"

#include "platform/ApplicationLookup.h"
#include "platform/SystemWorkspaceOpener.h"

namespace mossgate {

DockerModelOptions DockerModelOptions::standard()
{
    DockerModelOptions options;
    options.findDockerDesktop = [] {
        return vellumtide::ApplicationLookup::applicationPath(
            QStringLiteral("com.docker.docker"), vellumtide::ApplicationLookup::standardRoots());
    };
    options.opener = std::make_shared<SystemWorkspaceOpener>();
    return options;
}

} // namespace mossgate
