#pragma once

#include <QString>

namespace vellumtide {

// The path text rules Organize shares: paths are absolute, normalised and compared as text.
namespace OrganizePaths {

// Everything before the last '/'; "/" for a folder directly under the root.
QString parentOf(const QString& path);
QString lastComponent(const QString& path);
// Whether anything (a dangling link included) is at `path`; links are not followed.
bool entryExists(const QString& path);
// Whether a folder is at `path` itself, not a link to one.
bool isRealFolder(const QString& path);
// Whether a piece of `path` below `home` begins with '.'.
bool hasHiddenComponent(const QString& path, const QString& home);

} // namespace OrganizePaths

} // namespace vellumtide
