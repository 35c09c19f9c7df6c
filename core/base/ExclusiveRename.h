#pragma once

namespace vellumtide {

// Renames `from` in the folder `fromFolder` to `to` in the folder `toFolder` (AT_FDCWD for either takes a
// path as it stands) and never replaces what is at `to`: EEXIST then (ENOTEMPTY where a folder was put at
// `to` during the rename). A file system that knows no exclusive rename (NFS, FUSE drives such as exFAT's
// and sshfs) gets `renameClaimingTheName`. Never copies. 0 when it moved, else the errno value. The one
// exclusive rename of the program: every rename that must not replace anything goes through here.
int renameExclusively(int fromFolder, const char* from, int toFolder, const char* to);

// The same rename made of steps every file system knows, for one without an exclusive rename: the new name
// is taken first by something made exclusively (which fails on a taken name), so that nothing put there
// meanwhile is ever replaced. A file (or a link) gets the new name as a second one (a hard link) and then
// loses its first; a folder, which can't be hard-linked, and a file on a file system without hard links
// (exFAT, FAT) take the name with an empty folder or file made there of their own, and are then renamed
// over it (a rename replaces an empty folder, or a file, in one step); that stand-in goes again when the
// rename fails (a folder something was put in meanwhile: ENOTEMPTY). What it gives up: a kill between the
// two steps leaves the file under both names, or the empty stand-in beside the item.
int renameClaimingTheName(int fromFolder, const char* from, int toFolder, const char* to);

} // namespace vellumtide
