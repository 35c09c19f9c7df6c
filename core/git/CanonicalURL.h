#pragma once

#include <QString>

namespace vellumtide {

class LinkFollower;

// The canonical path of an existing item (links resolved, however it is reached); for a missing
// item, its path with the symbolic links of its existing ancestors resolved. Never fails.
// A trailing '/' on the input (the directory flag) is kept.
QString canonicalURL(const QString& path);
// The same, each link followed only onto a drive that answers (`LinkFollower`): a path that leads onto a
// drive that does not answer is resolved up to the nearest folder above it that does not, the rest as given.
QString canonicalURL(const QString& path, LinkFollower& links);

} // namespace vellumtide
