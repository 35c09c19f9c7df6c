#include "base/NormalizedPath.h"

#include <QDir>

namespace vellumtide {

namespace {

#ifdef Q_OS_MACOS
constexpr bool platformHasPrivateFolder = true;
#else
constexpr bool platformHasPrivateFolder = false;
#endif

QString withPrivatePrefix(const QString& path)
{
    if (path.startsWith(QLatin1String("/tmp/")) || path.startsWith(QLatin1String("/var/")))
        return QStringLiteral("/private") + path;
    return path;
}

} // namespace

QString normalizedPath(const QString& path)
{
    const QString standardized = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // A plain if: the call stays compiled, and used, where the platform has no such folder.
    if (platformHasPrivateFolder) return withPrivatePrefix(standardized);
    return standardized;
}

} // namespace vellumtide
