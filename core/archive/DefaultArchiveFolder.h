#pragma once

#include <QString>

namespace vellumtide {

// The archive folder inside `in` (a mounted volume or share): the earlier name "VellumtideArchive"
// when something already exists under it, else "MossgateArchive". Creates nothing.
QString defaultArchiveFolder(const QString& in);

// The folder an archive of the project folder `folder` copies: its canonical path, links resolved,
// whose name the copy takes. What the archive is recorded under, so that the record names the copy.
QString archivedFolder(const QString& folder);

} // namespace vellumtide
