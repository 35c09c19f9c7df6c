#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vellumtide {

// The archive folder inside `in` (a mounted volume or share): the earlier name "VellumtideArchive"
// when something already exists under it, else "MossgateArchive". Creates nothing.
QString defaultArchiveFolder(const QString& in);
// The same, from the names `in` was listed with: nothing more of the volume is asked.
QString defaultArchiveFolder(const QString& in, const QList<QByteArray>& namesIn);

// The folder an archive of the project folder `folder` copies: its canonical path, links resolved,
// whose name the copy takes. What the archive is recorded under, so that the record names the copy.
QString archivedFolder(const QString& folder);

} // namespace vellumtide
