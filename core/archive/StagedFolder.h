#pragma once

#include <QString>

namespace vellumtide {

// A copy is made under a hidden name beside its final place and renamed into place only once it is
// verified, so that nothing half-copied ever bears the name of the folder it copies.
namespace StagedFolder {

// Creates a new, empty, hidden folder beside `finalPath` (".<name>.partial-XXXXXX", readable by its
// owner only) and returns its path. Throws Error with the system's reason.
QString create(const QString& finalPath);

// Renames `staged` to `finalPath` unless something is there already; 0 on success, else the errno
// value (EEXIST when the place is taken).
int place(const QString& staged, const QString& finalPath);

} // namespace StagedFolder

} // namespace vellumtide
