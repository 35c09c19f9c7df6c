#pragma once

#include "docker/DockerBuildCache.h"
#include "docker/DockerContainer.h"
#include "docker/DockerImage.h"
#include "docker/DockerVolume.h"

#include <QList>

#include <optional>

namespace vellumtide {

// Everything one load learned about what Docker keeps on disk.
struct DockerSnapshot {
    QList<DockerImage> images {}; // largest unique size first
    QList<DockerContainer> containers {}; // running ones first
    QList<DockerVolume> volumes {}; // largest first
    DockerBuildCache buildCache {};
    // The images' total from docker's short summary; absent when that was not available.
    std::optional<qint64> imageTotalBytes {};

    bool operator==(const DockerSnapshot&) const = default;
};

} // namespace vellumtide
