#pragma once

#include "trash/TrashFolder.h"

#include <QByteArray>
#include <QtGlobal>

namespace vellumtide::DirectorySizes {

// Adds a trashed folder to the Trash's "directorysizes" cache, which file managers read instead of
// measuring every trashed folder again: its allocated bytes, the time of its info file (seconds)
// and its name in "files". Only a cache that exists is kept up to date; it is replaced in one
// rename, so a reader never sees half of it.
void add(const TrashFolder& trash, const QByteArray& name, qint64 bytes, qint64 infoTime);

} // namespace vellumtide::DirectorySizes
