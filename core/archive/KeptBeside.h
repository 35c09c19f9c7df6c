#pragma once

#include "archive/ArchiveProof.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace vellumtide {

// What the archive's record keeps of its copy: what the copy's drive could not keep, and the list
// beside the copy (KeptModes) holds instead (the permissions of every item, and the symbolic links the
// drive left out; nothing of it when the drive kept everything, and then there is no list), and what
// the archive proved the copy holds.
struct KeptBeside {
    // What tells the list the archive wrote from any other file of its name: whoever can write to the
    // drive can write a list that reads as one, but not one with this digest.
    struct List {
        QByteArray sha256; // of the whole list as stored, in lower-case hex
        qint64 items = 0;
        qint64 links = 0;
        // Its size as stored; nothing in a record written before the size was kept.
        std::optional<qint64> bytes {};

        bool operator==(const List&) const = default;
    };

    bool permissions = false;
    qint64 symbolicLinks = 0;
    // The list's identity; nothing when there is no list, and in a record written before lists were
    // bound to their records.
    std::optional<List> list {};
    // Every item the archive proved; nothing in a record written before proofs were kept.
    std::optional<ArchiveProof> proof {};

    // Whether a list beside the copy holds anything.
    bool any() const { return permissions || symbolicLinks > 0; }

    bool operator==(const KeptBeside&) const = default;
};

} // namespace vellumtide
