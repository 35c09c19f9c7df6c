#pragma once

namespace vellumtide {

// Renames `from` in the folder `fromFolder` to `to` in the folder `toFolder` (AT_FDCWD for either takes a
// path as it stands) and never replaces what is at `to`: EEXIST then. A file system that knows no
// exclusive rename (NFS, FUSE drives such as exFAT's and sshfs) gets a check for `to` and then a plain
// rename: a caller there must hold the name it renames to (the Trash's info file made exclusively first)
// or accept that a name taken in the instant between the two is replaced. Never copies. 0 when it moved,
// else the errno value.
int renameExclusively(int fromFolder, const char* from, int toFolder, const char* to);

} // namespace vellumtide
