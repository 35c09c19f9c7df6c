#pragma once

#include "base/Descriptor.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace vellumtide {

// The one way a tool's record (a lockfile, a build's rules and log, an installer's list, a project's small
// settings) is read: it lies in a folder anyone may have written to, so only a regular file, never through a
// link, never waiting on a pipe put in its place, and only up to a bound.
namespace RecordFile {

struct Contents {
    QByteArray bytes;
    // When the record was last written, in nanoseconds since the epoch: a record written after the files
    // it names vouches for none changed later.
    qint64 modified = 0;
};

// The record `name` in the folder open as `folderFd` (AT_FDCWD with a path), whole: a regular file no
// larger than `most` bytes. Nothing where there is none, or it can't be read whole.
std::optional<Contents> readWithTime(int folderFd, const char* name, qint64 most);

// The bytes of `readWithTime`.
std::optional<QByteArray> read(int folderFd, const char* name, qint64 most);

struct Opened {
    Descriptor fd;
    // Its size when it was opened.
    qint64 size = 0;
};

// The regular file `name` in the folder open as `folderFd` (AT_FDCWD with a path), open for a reader that
// takes it in parts (a digest of a file of any size), on the same terms. Nothing where it is no regular file.
std::optional<Opened> open(int folderFd, const char* name);

} // namespace RecordFile

} // namespace vellumtide
