/*
 * Mixes 0 for a folder or 1 for SSH into the hash before the fields, so equal locations hash
 * alike.
 */
#include "archive/ArchiveLocation.h"

namespace vellumtide {

size_t qHash(const ArchiveLocation& location, size_t seed)
{
    if (const auto* folder = std::get_if<ArchiveLocations::Folder>(&location))
        return qHashMulti(seed, 0, folder->path);
    const auto& ssh = std::get<ArchiveLocations::Ssh>(location);
    return qHashMulti(seed, 1, ssh.user, ssh.host, ssh.basePath);
}

} // namespace vellumtide
