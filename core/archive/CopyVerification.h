#pragma once

#include "archive/FolderMeasure.h"
#include "scan/DirectoryReader.h"

#include <QString>

namespace vellumtide {

// Checks a finished local copy against its source before the source may go.
namespace CopyVerification {

struct Outcome {
    FolderMeasure copy; // what the copy holds
    bool matches = false;
};

// The copy matches when both trees hold the same relative paths, each of the same kind, with the
// same size (regular files) and the same text (links); sockets, which no copy keeps, are left out on
// both sides. Walks both trees side by side, once. Throws Error when either side cannot be read.
Outcome compare(const QString& source, const QString& copy, const DirectoryOpener& opener = {});

} // namespace CopyVerification

} // namespace vellumtide
