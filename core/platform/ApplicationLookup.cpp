#include "platform/ApplicationLookup.h"

#include "platform/DesktopEntry.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <array>
#include <utility>

namespace vellumtide::ApplicationLookup {

namespace {

// Desktop-file ids of the freedesktop applications that take the place of each bundle identifier,
// preferred first.
const std::array<std::pair<const char*, QStringList>, 6> desktopEquivalents { {
    { "com.apple.finder",
        { "org.gnome.Nautilus.desktop", "org.kde.dolphin.desktop", "nemo.desktop", "thunar.desktop",
            "caja.desktop", "pcmanfm.desktop", "pcmanfm-qt.desktop" } },
    { "com.microsoft.VSCode", { "code.desktop", "com.visualstudio.code.desktop" } },
    { "com.todesktop.230313mzl4w4u92", { "cursor.desktop" } },
    { "com.github.GitHubClient", { "github-desktop.desktop", "io.github.shiftey.Desktop.desktop" } },
    { "com.googlecode.iterm2",
        { "org.gnome.Terminal.desktop", "org.gnome.Console.desktop", "org.kde.konsole.desktop",
            "xfce4-terminal.desktop", "debian-xterm.desktop" } },
    { "com.docker.docker", { "docker-desktop.desktop" } },
} };

QStringList desktopIds(const QString& bundleIdentifier)
{
    for (const auto& [identifier, ids] : desktopEquivalents)
        if (bundleIdentifier.compare(QLatin1String(identifier), Qt::CaseInsensitive) == 0) return ids;
    return {};
}

QString bundleIdentifierOf(const QString& bundlePath)
{
    QFile info(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!info.open(QIODevice::ReadOnly)) return {};
    return PropertyList::parse(info.readAll()).toMap().value(QStringLiteral("CFBundleIdentifier")).toString();
}

std::optional<QString> findBundle(const QString& bundleIdentifier, const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QStringList bundles
            = dir.entryList({ QStringLiteral("*.app") }, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : bundles) {
            const QString path = dir.filePath(name);
            if (bundleIdentifierOf(path).compare(bundleIdentifier, Qt::CaseInsensitive) == 0) return path;
        }
    }
    return std::nullopt;
}

QStringList xdgFolders(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

} // namespace

SearchRoots standardRoots()
{
    const QString home = QDir::homePath();
    SearchRoots roots;
    roots.bundleFolders = { QStringLiteral("/Applications"), QStringLiteral("/Applications/Utilities"),
        home + QStringLiteral("/Applications"), QStringLiteral("/System/Applications"),
        QStringLiteral("/System/Applications/Utilities"), QStringLiteral("/System/Library/CoreServices") };
    QStringList dataFolders = xdgFolders("XDG_DATA_HOME", home + QStringLiteral("/.local/share")).mid(0, 1);
    dataFolders += xdgFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& folder : dataFolders)
        roots.desktopEntryFolders.append(QDir::cleanPath(folder + QStringLiteral("/applications")));
    return roots;
}

std::optional<QString> applicationPath(const QString& bundleIdentifier, const SearchRoots& roots)
{
    if (const std::optional<QString> bundle = findBundle(bundleIdentifier, roots.bundleFolders))
        return bundle;
    for (const QString& desktopId : desktopIds(bundleIdentifier))
        if (const std::optional<QString> entry = desktopEntryPath(desktopId, roots.desktopEntryFolders))
            return entry;
    return std::nullopt;
}

std::optional<QString> desktopEntryPath(const QString& desktopId, const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(desktopId);
        if (!QFileInfo::exists(path)) continue;
        const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
        if (entry && entry->isLaunchable()) return path;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vellumtide::ApplicationLookup
