#pragma once

#include <QString>
#include <QtGlobal>

namespace vellumtide::test {

// What the disk reports `path` takes, as `du -B1 -s -l -P -x` counts it: the allocated bytes of every entry
// at and below it, folders and links included, links never followed, a file with several links once per
// path. What a measurement of the item must give. 0 where there is nothing; a du that fails fails the test.
qint64 allocatedBytes(const QString& path);

// The same with each file counted once however many links it has there (`du -B1 -s -P -x`): what the disk
// gets back when everything at `path` is removed and no file of it is linked from elsewhere.
qint64 diskBytes(const QString& path);

// What `folder` holds, as allocatedBytes() counts it, the folder's own blocks left out: what emptying it
// frees (a cache cleared of everything in it, its folder kept).
qint64 contentBytes(const QString& folder);

} // namespace vellumtide::test
