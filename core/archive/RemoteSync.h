#pragma once

#include <QString>

namespace vellumtide {

// Writing a server's files to its disk, whatever its `sync`: coreutils before 8.24 and some BusyBox
// builds take neither options nor operands and can only write everything the system holds.
namespace RemoteSync {

// Seconds a server's whole-system sync may take: it waits on every mount of the server, a hung one too.
constexpr int wholeSystemSeconds = 120;

// The remote shell command that writes what the server holds of `quotedPath` (quoted for the remote
// shell) to its disk: `sync -- <path>` (with -f, the whole file system that holds it, where
// `wholeFileSystem`) on a server whose `sync` takes them, else the whole system's `sync`, which fails in
// words once it has run `seconds` without finishing (a mount of the server that does not answer holds it
// for good). Its status is that of the sync that ran, so a failed write fails the command.
QString command(const QString& quotedPath, bool wholeFileSystem, int seconds = wholeSystemSeconds);

} // namespace RemoteSync

} // namespace vellumtide
