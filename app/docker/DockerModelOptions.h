#pragma once

#include "docker/DockerService.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mossgate {

class WorkspaceOpener;

// What the Docker model reaches outside itself through: the docker client, Docker Desktop, and how
// long it waits for Desktop's engine. Tests replace each.
struct DockerModelOptions {
    vellumtide::DockerService::Setup service {};
    // Where Docker Desktop is installed (its bundle, or its desktop entry); absent when it isn't.
    std::function<std::optional<QString>()> findDockerDesktop {};
    std::shared_ptr<WorkspaceOpener> opener {};
    // After opening Docker Desktop, the engine is asked this often, this far apart, before loading.
    int engineChecks = 30;
    int engineCheckIntervalMs = 2000;

    // The client from the tool table, Docker Desktop found by the application lookup and opened by the
    // platform's opener.
    static DockerModelOptions standard();
};

} // namespace mossgate
