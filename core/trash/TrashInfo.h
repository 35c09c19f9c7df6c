#pragma once

#include <QByteArray>
#include <QDateTime>

namespace vellumtide::TrashInfo {

// A path as an info file's "Path=" key holds it: every byte but letters, digits, "-_.!~*'()" and '/'
// written as '%' and two hex digits, so that a '%', a newline or any other byte of the name comes
// back exactly as it was.
QByteArray encodedPath(const QByteArray& path);

// The whole info file of one trashed item: its original path (absolute in the home Trash, relative
// to the top folder of a volume's Trash) and when it was trashed, in local time to the second.
QByteArray text(const QByteArray& path, const QDateTime& deletedAt);

} // namespace vellumtide::TrashInfo
