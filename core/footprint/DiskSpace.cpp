/*
 * Reads a volume's figures through QStorageInfo and compares device numbers to tell whether two
 * paths share a volume.
 */
#include "footprint/DiskSpace.h"

#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <sys/stat.h>

namespace vellumtide {

namespace {

std::optional<dev_t> deviceOf(const QString& path)
{
    struct stat info { };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return info.st_dev;
}

} // namespace

qint64 DiskSpace::used() const
{
    // With 100 total and 30 available this gives 70, reserved blocks included.
    return std::max<qint64>(total - available, 0);
}

std::optional<DiskSpace> DiskSpace::current(const QString& path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady()) return std::nullopt;
    const qint64 total = storage.bytesTotal();
    const qint64 available = storage.bytesAvailable();
    if (total < 0 || available < 0) return std::nullopt;
    // The clamp keeps the reserve at 0 where the available figure exceeds the free one.
    return DiskSpace { total, available, std::max<qint64>(storage.bytesFree() - available, 0) };
}

bool DiskSpace::sameVolume(const QString& path, const QString& other)
{
    const std::optional<dev_t> device = deviceOf(path);
    // Without the first test two unreadable paths, both nullopt, would compare equal.
    return device && device == deviceOf(other);
}

} // namespace vellumtide
