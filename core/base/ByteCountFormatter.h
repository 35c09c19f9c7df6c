#pragma once

#include <QString>

namespace vellumtide {

// The one text every page shows for a size, in the file style of the desktop's file manager:
// decimal units (1 KB = 1,000 bytes), never a word for zero.
namespace ByteCountFormatter {

// "0 bytes", "1 byte", "999 bytes", then KB without decimals, MB with one, GB, TB and PB with two,
// rounded half away from zero with trailing zeros dropped ("2 KB", "1.5 MB", "2.34 GB"). A count that
// rounds up to 1,000 of a unit is written in the next unit ("1 MB" for 999,500 bytes). Negative
// counts get a leading '-'. Safe from any thread.
QString string(qint64 fromByteCount);

} // namespace ByteCountFormatter

} // namespace vellumtide
