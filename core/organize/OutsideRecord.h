#pragma once

#include <QString>

namespace vellumtide {

// A record kept outside a project that names it by its path (Vagrant's machine index, an IDE's list of
// recent projects): a move leaves it naming the old place.
struct OutsideRecord {
    QString file; // the record's file
    QString kind; // what keeps it, as the user knows it: "Vagrant's machine index", "CLion2024.1's recent
                  // projects"
    bool inUse = false; // it names something running from the folder (a Vagrant machine that runs)
    bool operator==(const OutsideRecord&) const = default;
};

} // namespace vellumtide
