#pragma once

#include <QString>

namespace vellumtide {

// The canonical path of an existing item (links resolved, however it is reached); for a missing
// item, its path with the symbolic links of its existing ancestors resolved. Never fails.
// A trailing '/' on the input (the directory flag) is kept.
QString canonicalURL(const QString& path);

} // namespace vellumtide
