#pragma once

#include <QHashFunctions>
#include <QString>

namespace vellumtide {

// One item the Trash service did not move, and why (a text for the user).
struct TrashFailure {
    QString url; // exactly as the caller gave it
    QString message;

    bool operator==(const TrashFailure&) const = default;
};

size_t qHash(const TrashFailure& failure, size_t seed = 0);

} // namespace vellumtide
