#pragma once

#include "trash/TrashFailure.h"

#include <QList>
#include <QStringList>

namespace vellumtide {

// What one batch of the Trash service did. Every URL of the batch is in exactly one of the lists,
// as the caller gave it and in the caller's order.
struct TrashOutcome {
    QStringList trashed;
    QList<TrashFailure> failures;

    bool operator==(const TrashOutcome&) const = default;
};

} // namespace vellumtide
