#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vellumtide::FileMetadata {

// When the user last opened the application at `bundle`, as the system's metadata index records
// it; none when it was never opened, is not recorded, or the platform keeps no such record (the
// access time of a file is not one: reading the bundle to measure it would change it).
std::optional<QDateTime> lastUsedDate(const QString& bundle);

} // namespace vellumtide::FileMetadata
