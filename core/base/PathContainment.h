#pragma once

#include <QString>

#include <optional>

namespace vellumtide {

// The one answer to "is this inside that": every check of the core compares through here, so that a
// prefix never admits a sibling ("/a/bc" is not in "/a/b") and a missing folder never admits everything.
namespace PathContainment {

// Whether `path` lies strictly inside `folder`, both compared as given (cleaned, no link resolved). False
// when either is empty.
bool liesIn(const QString& path, const QString& folder);

// Whether `path` is `folder` or lies inside it, compared as given.
bool isOrLiesIn(const QString& path, const QString& folder);

// The absolute path with every symbolic link resolved; none when some part of it does not exist or can't be
// read, so that a caller never compares against an empty path.
std::optional<QString> resolved(const QString& path);

// Whether `path` lies strictly inside `folder`, both with links resolved. False when either does not
// resolve.
bool liesInResolved(const QString& path, const QString& folder);

// Whether the path a tool recorded (absolute and clean, as a build's cache keeps its folders) names the
// folder at `path`: the very folder, also where a link leads to it.
bool recordedFolderIs(const QString& recorded, const QString& path);

} // namespace PathContainment

} // namespace vellumtide
