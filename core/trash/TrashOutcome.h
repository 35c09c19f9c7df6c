#pragma once

#include "scan/Measurement.h"
#include "trash/TrashFailure.h"

#include <QHash>

#include <QList>
#include <QStringList>

namespace vellumtide {

// What one batch of the Trash service did. Every URL of the batch is in exactly one of the lists,
// as the caller gave it and in the caller's order.
struct TrashOutcome {
    QStringList trashed;
    QList<TrashFailure> failures;
    // What each trashed item the door looked at again (TrashService::Item::lookAgain) took right before
    // it moved, by its URL as the caller gave it: what went, where the scan's figure may be old.
    QHash<QString, Measurement> measured = {};

    bool operator==(const TrashOutcome&) const = default;
};

} // namespace vellumtide
