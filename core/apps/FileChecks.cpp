#include "apps/FileChecks.h"

#include "organize/OrganizeCandidates.h"
#include "scan/ProjectDetector.h"

#include <QFile>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace vellumtide::FileChecks {

std::optional<QString> resolvedPath(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(QFile::encodeName(path).constData(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return QFile::decodeName(real.get());
}

bool isInside(const QString& path, const QString& folder)
{
    const std::optional<QString> resolvedPath = FileChecks::resolvedPath(path);
    const std::optional<QString> resolvedFolder = FileChecks::resolvedPath(folder);
    return resolvedPath && resolvedFolder && resolvedPath->startsWith(*resolvedFolder + QLatin1Char('/'));
}

bool isFolderEntry(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool entryExists(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isRepository(const QString& folder)
{
    return entryExists(folder + QStringLiteral("/.git"));
}

bool isProject(const QString& folder)
{
    return ProjectDetector::holdsMarker(OrganizeCandidates::entryNames(folder).value_or(QSet<QString>()));
}

} // namespace vellumtide::FileChecks
