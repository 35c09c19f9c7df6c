#pragma once

#include "trash/FileHandle.h"
#include "trash/TrashService.h"

#include <QByteArray>

#include <optional>
#include <variant>

#ifndef Q_OS_MACOS

namespace vellumtide::FreedesktopTrash {

// Why an item did not move: a line of the service's own, or the platform's error for the caller to
// word.
using Failure = std::variant<QString, TrashService::MoveError>;

// A folder opened once for a batch, from which the way to each item inside it is opened: a folder
// put at its path later does not change where the batch's items are taken from.
struct Anchor {
    FileHandle folder;
    QByteArray path; // absolute, without links
};

// The folder at `path` (absolute, without links), opened one folder at a time from "/" without
// following a link; an invalid handle when that fails.
Anchor anchorAt(const QByteArray& path);

// Moves the item at `physicalPath` (absolute, its folders without links when the caller checked it)
// to the Trash of its volume by handle: its folders are opened one at a time, from `anchor` for an
// item inside it, else from "/", without following a link; the item is checked against `identity`
// when one is given and refused when a file system is mounted at or inside it; then it is renamed
// into the Trash with `rename` under a free name after its info file was written and synced, and what
// landed there is compared with the item that was checked: another one is put back and fails.
std::optional<Failure> move(const QByteArray& physicalPath, const std::optional<FileIdentity>& identity,
    const Anchor& anchor, const TrashService::RenameIntoTrash& rename);

} // namespace vellumtide::FreedesktopTrash

#endif
