#pragma once

#include "archive/ArchiveEvent.h"
#include "archive/CopyDigest.h"
#include "scan/DirectoryReader.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace vellumtide {

// Proves a finished local copy against its source before the source may go.
namespace CopyVerification {

struct Outcome {
    FolderMeasure copy; // what the copy holds
    std::optional<QString> difference; // the first difference found; nothing when the copy is whole
};

// Reads the copy `copy` back (after it was written to disk) and compares it with `source`, the digest
// taken while the folder `original` was read for the copy: what a copy on `drive` holds, with every path,
// kind, link text and the SHA-256 of every file, and the permissions where the drive keeps them. Reports
// Verifying with the bytes read back of `totalBytes`. When they differ, both trees are read once more, item
// by item, to name the first difference. Throws CancellationError when stopped, Error when the copy cannot
// be read.
Outcome check(const CopyDigest& source, const QString& original, const QString& copy,
    const DestinationDrive& drive, qint64 totalBytes, const ArchiveEventSink& emit, std::stop_token stop,
    const DirectoryOpener& opener = {});

} // namespace CopyVerification

} // namespace vellumtide
