#pragma once

#include "scan/FileIdentity.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace vellumtide {

// One project folder found by a walk. Paths are absolute, '/'-separated.
struct Project {
    QUuid id;
    QString name;
    QString url;
    QStringList markers; // ascending; empty for a bare holder of a catalog folder
    std::optional<QString> gitRepoURL;
    std::optional<QUuid> parentProjectID;
    std::optional<FileIdentity> identity = std::nullopt; // of the folder the walk found at `url`

    // True when the project folder is its repository's root (paths compared after standardising).
    bool isRepositoryRoot() const;

    bool operator==(const Project&) const = default;
};

size_t qHash(const Project& project, size_t seed = 0);

} // namespace vellumtide
