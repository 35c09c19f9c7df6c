/*
 * Finds the installed application for a bundle identifier, a desktop-file id or a MIME type by
 * reading folders and files anew on each call. applicationPath tries bundles first, then the
 * desktop entries listed in desktopEquivalents; handlers gathers ids from the mimeapps.list files
 * and the MIME caches. The ids of both pass through desktopEntryPath, which turns an id into a
 * file and applies the masking rule. Folder lists run from highest to lowest precedence and the
 * first match wins, so their order must be kept wherever they are built or joined.
 */
#include "platform/ApplicationLookup.h"

#include "base/XdgFolders.h"
#include "platform/DesktopEntry.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QDirIterator>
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

// An identifier without a row gives an empty list, so applicationPath then has no desktop entry to
// try.
QStringList desktopIds(const QString& bundleIdentifier)
{
    for (const auto& [identifier, ids] : desktopEquivalents)
        if (bundleIdentifier.compare(QLatin1String(identifier), Qt::CaseInsensitive) == 0) return ids;
    return {};
}

// A missing or unreadable Info.plist, or one without the key, gives an empty string rather than an
// error, so findBundle simply goes on to the next bundle.
QString bundleIdentifierOf(const QString& bundlePath)
{
    QFile info(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!info.open(QIODevice::ReadOnly)) return {};
    return PropertyList::parse(info.readAll()).toMap().value(QStringLiteral("CFBundleIdentifier")).toString();
}

// The order of `folders` decides first, then the name within a folder, so two bundles with the
// same identifier give the same answer each time. Bundles in subfolders are not seen, which is why
// standardRoots names the Utilities folders separately.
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
    // A variable that is set but empty counts as unset and takes the fallback, as the XDG base
    // directory rules ask.
    const QString value = qEnvironmentVariable(variable);
    return (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QStringList applicationFolders(const XdgFolders& xdg)
{
    // The user's own folder goes first, so an entry there masks a system-wide one with the same
    // id.
    QStringList folders { xdg.dataHome + QStringLiteral("/applications") };
    for (const QString& dataDir : xdg.dataDirs)
        folders.append(dataDir + QStringLiteral("/applications"));
    return folders;
}

// The mimeapps.list files in their order of precedence.
QStringList mimeAppsLists(const XdgFolders& xdg, const QString& currentDesktop)
{
    // Configuration folders come before the applications folders, so a default chosen by the user
    // or the administrator outranks one shipped beside the entries.
    QStringList folders { xdg.configHome };
    folders += xdg.configDirs;
    folders += applicationFolders(xdg);
    // The variable may name several desktops, and the list files carry lower-case names:
    // "ubuntu:GNOME" makes each folder give ubuntu-mimeapps.list, gnome-mimeapps.list and then
    // mimeapps.list.
    const QStringList desktops = currentDesktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList lists;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            lists.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    }
    return lists;
}

// The desktop-file ids that the file lists for `mimeType` in `group`, in their order.
QStringList listedIds(const QString& path, const QString& group, const QString& mimeType)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    bool inGroup = false;
    for (const QString& rawLine : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The whole trimmed line must equal `group`, brackets included, so "[Added
            // Associations]" ends a "[Default Applications]" group.
            inGroup = line == group;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // `equals` is -1 without a "=" and 0 with an empty key; both are passed over.
        if (!inGroup || equals <= 0 || line.left(equals).trimmed() != mimeType) continue;
        // The first line for the type settles the result; later ones in the same file are not
        // read. "text/plain=a.desktop;b.desktop;" gives two ids, as the empty part after the last
        // semicolon is dropped.
        QStringList ids;
        for (const QString& id : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!id.trimmed().isEmpty()) ids.append(id.trimmed());
        return ids;
    }
    return {};
}

// The ids of the entries in the applications folders whose MimeType names the type; an id found in a
// folder of higher precedence masks the same id further down.
QStringList idsDeclaring(const QString& mimeType, const QStringList& folders)
{
    QStringList seen;
    QStringList ids;
    for (const QString& folder : folders) {
        const QStringList names = QDir(folder).entryList(
            { QStringLiteral("*.desktop") }, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : names) {
            if (seen.contains(name)) continue;
            // Noted before the entry is read, so one that is broken or does not name the type
            // still masks its namesake in a later folder.
            seen.append(name);
            const std::optional<DesktopEntry> entry = DesktopEntry::read(QDir(folder).filePath(name));
            if (entry && entry->mimeTypes.contains(mimeType)) ids.append(name);
        }
    }
    return ids;
}

// The launchable entries of the ids, each once, in the ids' order.
QStringList installed(const QStringList& ids, const QStringList& folders)
{
    QStringList paths;
    for (const QString& id : ids) {
        const std::optional<QString> path = desktopEntryPath(id, folders);
        // Several lists often name the same application; keeping the first occurrence leaves it at
        // its most preferred place.
        if (path && !paths.contains(*path)) paths.append(*path);
    }
    return paths;
}

} // namespace

SearchRoots standardRoots()
{
    const QString home = QDir::homePath();
    SearchRoots roots;
    roots.bundleFolders = { QStringLiteral("/Applications"), QStringLiteral("/Applications/Utilities"),
        home + QStringLiteral("/Applications"), QStringLiteral("/System/Applications"),
        QStringLiteral("/System/Applications/Utilities"), QStringLiteral("/System/Library/CoreServices") };
    // XDG_DATA_HOME names a single folder, so just the first part of the split is kept, while
    // XDG_DATA_DIRS is a real list. If the variable holds nothing but colons the split is empty,
    // and mid then gives an empty list instead of failing.
    QStringList dataFolders = xdgFolders("XDG_DATA_HOME", home + QStringLiteral("/.local/share")).mid(0, 1);
    dataFolders += xdgFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& folder : dataFolders)
        roots.desktopEntryFolders.append(QDir::cleanPath(folder + QStringLiteral("/applications")));
    return roots;
}

std::optional<QString> applicationPath(const QString& bundleIdentifier, const SearchRoots& roots)
{
    // A real bundle wins over any desktop entry, even if both are installed.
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
        // A folder without the file lets the search go on, but the first file found ends it either
        // way. With a hidden entry in the user's folder and a launchable one in
        // /usr/share/applications the answer is none; going on here would bring back an
        // application the user has hidden.
        if (!QFileInfo::exists(path)) continue;
        const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
        if (entry && entry->isLaunchable()) return path;
        return std::nullopt;
    }
    return std::nullopt;
}

QStringList desktopEntryFolders(const QString& home, const QProcessEnvironment& environment)
{
    return applicationFolders(XdgFolders::of(home, environment));
}

QSet<QString> applicationNames(const QStringList& folders)
{
    static const QLatin1String extension(".desktop");
    QSet<QString> names;
    for (const QString& folder : folders) {
        QDirIterator entries(
            folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            // The path below `folder` without its extension, so "kde4/okular.desktop" becomes
            // "kde4/okular" and, with the slash replaced, the id "kde4-okular". For an entry
            // directly in the folder both inserts give the same name, which the set keeps once.
            const QString relative = QDir(folder).relativeFilePath(path).chopped(extension.size());
            names.insert(entries.fileInfo().fileName().chopped(extension.size()));
            names.insert(QString(relative).replace(QLatin1Char('/'), QLatin1Char('-')));
            // The two file names are already in the set here, so an entry that can't be read still
            // counts as installed.
            if (const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
                entry && !entry->startupWMClass.isEmpty())
                names.insert(entry->startupWMClass);
        }
    }
    return names;
}

QStringList handlers(const QString& mimeType, const QProcessEnvironment& environment)
{
    // HOME comes from the given environment, and this process's home folder stands in when it is
    // not set there.
    const XdgFolders xdg
        = XdgFolders::of(environment.value(QStringLiteral("HOME"), QDir::homePath()), environment);
    const QStringList folders = applicationFolders(xdg);
    QStringList ids;
    // Ids from all lists are joined before it is checked what is installed, so a default that has
    // been removed gives way to the next id. The MIME caches come after all mimeapps.list files,
    // even those of lower-precedence folders.
    for (const QString& list : mimeAppsLists(xdg, environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))))
        ids += listedIds(list, QStringLiteral("[Default Applications]"), mimeType);
    for (const QString& folder : folders)
        ids += listedIds(
            folder + QStringLiteral("/mimeinfo.cache"), QStringLiteral("[MIME Cache]"), mimeType);
    QStringList paths = installed(ids, folders);
    // Reading every entry is the slow way, left for an application whose cache was never rebuilt.
    return paths.isEmpty() ? installed(idsDeclaring(mimeType, folders), folders) : paths;
}

} // namespace vellumtide::ApplicationLookup
