#pragma once

#include "trash/TrashOutcome.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vellumtide {

// Everything the application removes from the disk goes to the user's Trash through here, one item at
// a time, and never anything whose real location lies outside the folder it belongs to.
namespace TrashService {

// Why the platform could not move an item to the Trash.
struct MoveError {
    int code = 0; // the errno value of the failed step; 0 when the platform gave none
    QString description; // the platform's own readable text
};

// Moves the item at `path` (a link itself, never its target) to the Trash; the error when it failed.
using MoveToTrash = std::function<std::optional<MoveError>(const QString& path)>;

// The platform's move to the Trash (the freedesktop home Trash on Linux, the Finder's on macOS).
// It makes the home Trash folders first, and checks that the item really landed in a Trash folder: an
// item put anywhere else is moved back and reported as an error.
std::optional<MoveError> platformMoveToTrash(const QString& path);

// The file-system steps of a batch, replaceable so tests can inject refusals and races.
struct Steps {
    MoveToTrash moveToTrash = platformMoveToTrash;
    // Called with the caller's URL once an item has passed its checks, right before the checks are
    // made again and the item moves.
    std::function<void(const QString& url)> beforeMove;
};

// Words a platform error for the user, in place of its own description.
using FailureMessage = std::function<QString(const MoveError&)>;

// Moves each URL to the Trash, in the caller's order, unless its real location (links followed,
// compared as canonical paths) lies outside `within`: "Refused: resolves outside the scanned folder".
// A URL whose item is gone (a dangling link included) fails with "No longer exists"; a failed move
// with the platform's description, or `failureMessage`'s text for it when one is given. A link is
// moved itself; its target stays. Every check is repeated right before the move, so a folder swapped
// for a link in between is still refused. Of two nested URLs only the outer one moves; the inner one
// then fails with "No longer exists", whatever their order.
// Never throws; blocks while the file system works, so never call it on the main thread.
TrashOutcome trash(const QStringList& urls, const QString& within, const FailureMessage& failureMessage = {},
    const Steps& steps = {});

} // namespace TrashService

} // namespace vellumtide
