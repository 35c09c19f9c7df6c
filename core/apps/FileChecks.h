#pragma once

#include <QString>

#include <optional>

// The few questions the inventory and removal ask of a path, each answered the way the file system
// answers it, never through a cache.
namespace vellumtide::FileChecks {

// The absolute path with every symbolic link resolved; none when some part of it does not exist or
// cannot be read, so that a caller never compares against an empty path.
std::optional<QString> resolvedPath(const QString& path);

// Whether `path` lies strictly inside `folder`, both with links resolved. False when either does not
// resolve, so a missing folder never becomes a prefix that admits everything.
bool isInside(const QString& path, const QString& folder);

// Whether the entry itself (a link is not followed) is a folder; false when it cannot be read.
bool isFolderEntry(const QString& path);

// Whether something exists at the path, a final link followed (a dangling link does not exist).
bool exists(const QString& path);

// Whether anything is at the path, a dangling link included.
bool entryExists(const QString& path);

// Whether the folder is a git repository: it holds a ".git" entry.
bool isRepository(const QString& folder);

// Whether the folder holds a project marker, as the scanner recognises a project.
bool isProject(const QString& folder);

} // namespace vellumtide::FileChecks
