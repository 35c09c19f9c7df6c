#include "scan/look/CMakeBuild.h"

#include "base/PathContainment.h"
#include "scan/look/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>

namespace vellumtide {

namespace {

// The largest cache read: a very large project's stays well below it.
constexpr qint64 largestCache = 16LL * 1024 * 1024;
// How many folders below an item are asked whether they hold a build: one per configuration, board or
// preset stays well below it.
constexpr int mostFoldersAsked = 64;

QStringList foldersIn(const QString& folder)
{
    QStringList names
        = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    if (names.size() > mostFoldersAsked) names.resize(mostFoldersAsked);
    return names;
}

QString folderAt(const QString& item, const QString& below)
{
    return below.isEmpty() ? item : item + u'/' + below;
}

// `recorded`, an absolute path the build at `below` recorded where it ran, as a path below the item: nothing
// for a path outside the build.
std::optional<QString> belowBuild(
    const CMakeBuild::Inside& build, const QString& item, const QString& recorded)
{
    const QString clean = QDir::cleanPath(recorded);
    for (const QString& base : { build.build.builtIn(), folderAt(item, build.below) })
        if (!base.isEmpty() && clean.size() > base.size() + 1 && clean.startsWith(base)
            && clean[base.size()] == u'/') {
            const QString rest = clean.mid(base.size() + 1);
            if (rest == QLatin1String("..") || rest.startsWith(QLatin1String("../"))) return std::nullopt;
            return build.below.isEmpty() ? rest : build.below + u'/' + rest;
        }
    return std::nullopt;
}

// The builds a framework keeps inside `build`: ESP-IDF's bootloader in its own folder, and each domain
// Zephyr's sysbuild lists in its `domains.yaml` (an application, MCUboot) by where it was built.
QStringList frameworkBuildsIn(const CMakeBuild::Inside& build, const QString& item)
{
    QStringList folders;
    if (build.build.framework() == CMakeBuild::Framework::espIdf)
        folders.append(build.below.isEmpty() ? QStringLiteral("bootloader")
                                             : build.below + QStringLiteral("/bootloader"));
    if (build.build.framework() != CMakeBuild::Framework::zephyr) return folders;
    const std::optional<QByteArray> domains = RecordFile::read(AT_FDCWD,
        QFile::encodeName(folderAt(item, build.below) + QStringLiteral("/domains.yaml")).constData(),
        1024 * 1024);
    if (!domains) return folders;
    static const QRegularExpression folder(
        QStringLiteral("^\\s*-?\\s*build_dir:\\s*['\"]?([^'\"\\n]+?)['\"]?\\s*$"),
        QRegularExpression::MultilineOption);
    for (auto match = folder.globalMatch(QString::fromUtf8(*domains)); match.hasNext();)
        if (const std::optional<QString> below = belowBuild(build, item, match.next().captured(1)))
            folders.append(*below);
    return folders;
}

} // namespace

std::optional<CMakeBuild> CMakeBuild::at(const QString& folder)
{
    const std::optional<QByteArray> cache = RecordFile::read(
        AT_FDCWD, QFile::encodeName(folder + QStringLiteral("/CMakeCache.txt")).constData(), largestCache);
    if (!cache) return std::nullopt;
    return of(*cache);
}

CMakeBuild CMakeBuild::of(const QByteArray& cache)
{
    CMakeBuild build;
    build.m_cache = cache;
    build.m_builtIn = build.entry("CMAKE_CACHEFILE_DIR").value_or(QString());
    build.m_source = build.entry("CMAKE_HOME_DIRECTORY").value_or(QString());
    if (build.entry("IDF_TARGET") || build.entry("IDF_PATH")) {
        build.m_framework = Framework::espIdf;
    } else if (build.entry("ZEPHYR_BASE")) {
        build.m_framework = Framework::zephyr;
        // Sysbuild is a project of Zephyr's own that builds the application and its bootloader side by side.
        if (build.m_source.endsWith(QLatin1String("/share/sysbuild")))
            build.m_source = build.entry("APP_DIR").value_or(build.m_source);
    }
    return build;
}

QList<CMakeBuild::Inside> CMakeBuild::inside(const QString& item)
{
    QList<Inside> builds;
    if (std::optional<CMakeBuild> build = at(item)) {
        builds.append({ QString(), std::move(*build) });
    } else {
        for (const QString& folder : foldersIn(item)) {
            if (std::optional<CMakeBuild> build = at(item + u'/' + folder)) {
                builds.append({ folder, std::move(*build) });
                continue;
            }
            // Presets build in a folder each below `build` (`out/build/x64-debug`).
            if (folder != QLatin1String("build")) continue;
            for (const QString& inner : foldersIn(item + u'/' + folder))
                if (std::optional<CMakeBuild> build = at(item + u'/' + folder + u'/' + inner))
                    builds.append({ folder + u'/' + inner, std::move(*build) });
        }
    }
    for (qsizetype at = 0; at < builds.size(); ++at)
        for (const QString& folder : frameworkBuildsIn(builds[at], item)) {
            const bool known = std::any_of(builds.cbegin(), builds.cend(),
                [&folder](const Inside& build) { return build.below == folder; });
            const QFileInfo place(item + u'/' + folder);
            if (known || place.isSymLink() || !place.isDir()) continue;
            if (std::optional<CMakeBuild> build = CMakeBuild::at(item + u'/' + folder))
                builds.append({ folder, std::move(*build), true });
        }
    return builds;
}

std::optional<QString> CMakeBuild::entry(QByteArrayView name) const
{
    // Each entry is a line of its own, `NAME:TYPE=value`.
    const QByteArray start = name.toByteArray() + ':';
    qsizetype line = m_cache.startsWith(start) ? 0 : m_cache.indexOf('\n' + start);
    if (line < 0) return std::nullopt;
    if (line > 0) ++line;
    qsizetype end = m_cache.indexOf('\n', line);
    if (end < 0) end = m_cache.size();
    const QByteArrayView text = QByteArrayView(m_cache).sliced(line, end - line);
    const qsizetype equals = text.indexOf('=');
    if (equals < 0) return std::nullopt;
    return QString::fromUtf8(text.sliced(equals + 1)).remove(u'\r');
}

bool CMakeBuild::isBuildOf(const QString& folder, const QString& project) const
{
    return PathContainment::recordedFolderIs(m_builtIn, folder)
        && PathContainment::recordedFolderIs(m_source, project);
}

} // namespace vellumtide
