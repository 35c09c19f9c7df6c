/*
 * Decides from entry names whether a folder is a project, and searches for one upwards or
 * downwards from a given folder. Both searches ask isProjectFolder of each candidate, which lists
 * that folder anew, so their cost grows with the folders they pass.
 */
#include "scan/ProjectDetector.h"

#include "scan/DirectoryReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vellumtide::ProjectDetector {

const QSet<QString>& markerNames()
{
    static const QSet<QString> names {
        QStringLiteral(".git"),
        QStringLiteral("package.json"),
        QStringLiteral("pnpm-workspace.yaml"),
        QStringLiteral("Cargo.toml"),
        QStringLiteral("go.mod"),
        QStringLiteral("pyproject.toml"),
        QStringLiteral("setup.py"),
        QStringLiteral("requirements.txt"),
        QStringLiteral("Package.swift"),
        QStringLiteral("pubspec.yaml"),
        QStringLiteral("Gemfile"),
        QStringLiteral("composer.json"),
        QStringLiteral("mix.exs"),
        QStringLiteral("build.gradle"),
        QStringLiteral("build.gradle.kts"),
        QStringLiteral("settings.gradle"),
        QStringLiteral("settings.gradle.kts"),
        QStringLiteral("pom.xml"),
        QStringLiteral("CMakeLists.txt"),
    };
    return names;
}

bool isMarker(const QString& name)
{
    return markerNames().contains(name) || name.endsWith(QLatin1String(".xcodeproj"))
        || name.endsWith(QLatin1String(".xcworkspace"));
}

QStringList markers(const QSet<QString>& names)
{
    QStringList found;
    for (const QString& name : names)
        if (isMarker(name)) found.append(name);
    // A QSet has no fixed order, so without the sort the same folder could give differently
    // ordered lists.
    std::sort(found.begin(), found.end());
    return found;
}

bool holdsMarker(const QSet<QString>& names)
{
    return std::any_of(names.begin(), names.end(), isMarker);
}

bool isProjectFolder(const QString& path)
{
    // Listed as the disk gives it, neither sorted nor typed: the Trash's door asks this of every item, and a
    // node_modules holds thousands of entries. A link, or no folder, does not open.
    DirectoryReader folder = DirectoryReader::open(path);
    const std::vector<QByteArray> names = folder.rawNames();
    return std::any_of(
        names.begin(), names.end(), [](const QByteArray& name) { return isMarker(QFile::decodeName(name)); });
}

std::optional<QString> enclosingProject(const QString& folder, const QString& home)
{
    const QString below = home.endsWith(u'/') ? home : home + u'/';
    QString path = QDir::cleanPath(folder);
    // Neither the home nor a folder above it is tested: for the home "/home/u", both "/home/u" and
    // "/home" end here.
    if (path == QDir::cleanPath(home) || below.startsWith(path + u'/')) return std::nullopt;
    if (isProjectFolder(path)) return path;
    // The slash at the end of the prefix ends the climb below the home: from "/home/u/a/b" it
    // tests "/home/u/a", then stops at "/home/u". A folder outside the home is tested itself, but
    // its parents are not.
    for (path = QFileInfo(path).path(); path.startsWith(below); path = QFileInfo(path).path())
        if (isProjectFolder(path)) return path;
    return std::nullopt;
}

std::optional<QString> projectNear(const QString& folder, int levels)
{
    if (isProjectFolder(folder)) return folder;
    const QFileInfo info(folder);
    if (levels <= 0 || info.isSymLink() || !info.isDir()) return std::nullopt;
    const QDir dir(folder);
    // Each subfolder is searched to its full depth before the next by name, so with two levels a
    // project at "a/x" is found before one at "b".
    for (const QString& name :
        dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        if (std::optional<QString> project = projectNear(dir.filePath(name), levels - 1)) return project;
    return std::nullopt;
}

} // namespace vellumtide::ProjectDetector
