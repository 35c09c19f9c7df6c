#pragma once

#include <QHashFunctions>
#include <QString>

#include <variant>

namespace vellumtide {

// Where an archived copy lives; stored with each archive record.
namespace ArchiveLocations {
struct Folder {
    QString path;
    bool operator==(const Folder&) const = default;
};
struct Ssh {
    QString user;
    QString host;
    QString basePath;
    bool operator==(const Ssh&) const = default;
};
} // namespace ArchiveLocations

using ArchiveLocation = std::variant<ArchiveLocations::Folder, ArchiveLocations::Ssh>;

// Hashes the case first, then its fields in order.
size_t qHash(const ArchiveLocation& location, size_t seed = 0);

} // namespace vellumtide
