#pragma once

#include "trash/TrashService.h"

#include <QByteArray>

#include <optional>
#include <variant>

#ifndef Q_OS_MACOS

namespace vellumtide::FreedesktopTrash {

// Why an item did not move: a line of the service's own, or the platform's error for the caller to
// word.
using Failure = std::variant<QString, TrashService::MoveError>;

// Moves the item at `physicalPath` (absolute, its folders without links when the caller checked it)
// to the Trash of its volume by handle: its folders are opened one at a time from "/" without
// following a link, the item is checked against `identity` when one is given and refused when a
// file system is mounted at or inside it, then it is renamed into the Trash with `rename` under a
// free name after its info file was made.
std::optional<Failure> move(const QByteArray& physicalPath, const std::optional<FileIdentity>& identity,
    const TrashService::RenameIntoTrash& rename);

} // namespace vellumtide::FreedesktopTrash

#endif
