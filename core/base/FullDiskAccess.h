#pragma once

#include <QString>

#include <functional>

namespace vellumtide {

// Whether the application holds the platform's Full Disk Access permission, found by opening files
// that only such a process may open.
namespace FullDiskAccess {

enum class Status {
    granted, // a protected file could be opened
    denied, // none could, and at least one refusal was a permission error
    unknown, // none could, and no refusal was a permission error (none exists, say)
};

// POSIX open(2)'s contract: a descriptor, or -1 with errno set. Tests inject refusals through it.
using OpenFile = std::function<int(const char* path, int flags)>;

int posixOpen(const char* path, int flags);

// Opens (read-only, non-blocking) the TCC database, the Safari bookmarks and the Stocks container
// under `home`, in that order, and stops at the first that opens; its descriptor is closed at once
// and nothing is read. Never throws.
Status status(const QString& home, const OpenFile& open = posixOpen);

} // namespace FullDiskAccess

} // namespace vellumtide
