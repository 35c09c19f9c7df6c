#pragma once

#include "scan/DirectoryReader.h"

#include <QByteArray>
#include <QSet>

namespace testsupport {

// A folder opener that refuses the folders with the given names, as a permission denial would
// (tests run as root, so chmod can't produce one).
vellumtide::DirectoryOpener refusing(QSet<QByteArray> names);

// A folder opener that opens the folders with the given names but so that listing them fails (a
// descriptor that only names the folder), as a failing disk fails a listing.
vellumtide::DirectoryOpener unlistable(QSet<QByteArray> names);

} // namespace testsupport
