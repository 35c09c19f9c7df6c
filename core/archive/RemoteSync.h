#pragma once

#include <QString>

namespace vellumtide {

// Writing a server's files to its disk, whatever its `sync`: coreutils before 8.24 and some BusyBox
// builds take neither options nor operands and can only write everything the system holds.
namespace RemoteSync {

// The remote shell command that writes what the server holds of `quotedPath` (quoted for the remote
// shell) to its disk: `sync -- <path>` (with -f, the whole file system that holds it, where
// `wholeFileSystem`) on a server whose `sync` takes them, else the whole system's `sync`. Its status is
// that of the sync that ran, so a failed write fails the command.
QString command(const QString& quotedPath, bool wholeFileSystem);

} // namespace RemoteSync

} // namespace vellumtide
