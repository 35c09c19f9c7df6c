#pragma once

#include <QString>
#include <QtGlobal>

namespace vellumtide::test {

// st_blocks × 512 summed over the regular files at and below `path`, links never followed: what a
// measurement of the item must give.
qint64 allocatedBytes(const QString& path);

} // namespace vellumtide::test
