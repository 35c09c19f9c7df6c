#pragma once

#include "trash/TrashFolder.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The Trash's "directorysizes" cache, which file managers read instead of measuring every trashed folder
// again. Only a cache that exists is kept up to date; none is made.
namespace vellumtide::DirectorySizes {

// One trashed folder: its allocated bytes, the time of its info file (seconds) and its name in "files".
struct Entry {
    QByteArray name;
    qint64 bytes = 0;
    qint64 infoTime = 0;
};

// Whether `trash` keeps the cache (a regular file, not a link).
bool isKept(const TrashFolder& trash);

// Appends a line for each of `entries` to the cache of `trash`, all in one write, where it is kept: a
// batch's folders cost the bytes of their own lines, never a rewrite of the lines before them.
void append(const TrashFolder& trash, const QList<Entry>& entries);

} // namespace vellumtide::DirectorySizes
