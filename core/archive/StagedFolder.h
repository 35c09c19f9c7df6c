#pragma once

#include <QString>

namespace vellumtide {

// A copy is made under a hidden name beside its final place and renamed into place only once it is
// verified, so that nothing half-copied ever bears the name of the folder it copies.
namespace StagedFolder {

// A new hidden path beside `finalPath` (".<name>.partial-<12 random hex digits>"), for a copy to be
// recorded under before it is made. Touches no disk.
QString pathFor(const QString& finalPath);

// Creates the empty folder `path`, readable by its owner only. Throws Error with the system's reason.
void create(const QString& path);

// Renames `staged` to `finalPath` unless something is there already; 0 on success, else the errno
// value (EEXIST when the place is taken).
int place(const QString& staged, const QString& finalPath);

} // namespace StagedFolder

} // namespace vellumtide
