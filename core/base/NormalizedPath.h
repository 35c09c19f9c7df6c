#pragma once

#include <QString>

namespace vellumtide {

// The one path form that the agents' records, the home folder and the scanned folders are compared in:
// absolute (a relative path is taken against the current folder), '.' and '..' removed, no repeated or
// trailing '/'. Symbolic links are not resolved. On macOS, where /tmp and /var are links into /private, a
// path under "/tmp/" or "/var/" gains the "/private" prefix; elsewhere those folders are real and the path
// stays as it is. Never fails.
QString normalizedPath(const QString& path);

} // namespace vellumtide
