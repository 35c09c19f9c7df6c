#pragma once

#include <QString>

#include <optional>

namespace vellumtide {

// One volume of the engine, identified by `name`.
struct DockerVolume {
    QString name {};
    qint64 sizeBytes = 0;
    qint64 containerCount = 0; // containers linked to it
    bool isAnonymous = false; // it carries the label "com.docker.volume.anonymous"
    std::optional<QString> composeProject {};

    bool isUnused() const { return containerCount == 0; }

    bool operator==(const DockerVolume&) const = default;
};

} // namespace vellumtide
