#include "apps/AppInventory.h"

#include "apps/FileChecks.h"
#include "base/UrlSorting.h"
#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vellumtide {

namespace {

using Kind = AppDataItem::Kind;

QString launcherFolder(const QString& home)
{
    return home + QStringLiteral("/.local/share/applications");
}

QString installationFolder(const QString& installation, const QString& home, const QString& systemFlatpaks)
{
    return installation == QLatin1String("user") ? home + QStringLiteral("/.local/share/flatpak")
                                                 : systemFlatpaks;
}

// The program a launcher entry starts, links resolved, when it is a file of the home folder.
std::optional<QString> homeProgram(const DesktopEntry& entry, const QString& home)
{
    const std::optional<QStringList> command = entry.commandLine({});
    if (!command || command->isEmpty() || !QDir::isAbsolutePath(command->first())) return std::nullopt;
    const std::optional<QString> program = FileChecks::resolvedPath(command->first());
    if (!program || FileChecks::isFolderEntry(*program) || !FileChecks::isInside(*program, home))
        return std::nullopt;
    return program;
}

// "Editor-2.4.1-x86_64" reads as "Editor": AppImages carry their version in the file name.
QString appImageName(const QString& baseName)
{
    static const QRegularExpression versionTail(QStringLiteral("[-_ ]v?\\d.*$"));
    const QString name = QString(baseName).remove(versionTail);
    return name.isEmpty() ? baseName : name;
}

QStringList sortedEntries(const QString& folder)
{
    QStringList entries = AppInventory::listFolder(folder);
    sortByPath(entries);
    return entries;
}

// An entry that stands for an application of the home folder; not one the menus leave out (a helper, an
// URL handler), whose application is the one with an entry of its own.
std::optional<InstalledApp> launcherApp(const QString& path, const QString& home)
{
    if (!path.endsWith(QLatin1String(".desktop"))) return std::nullopt;
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
    if (!entry || entry->type != QLatin1String("Application") || entry->hidden || entry->noDisplay)
        return std::nullopt;
    const std::optional<QString> program = homeProgram(*entry, home);
    if (!program) return std::nullopt;
    InstalledApp app;
    app.url = AppInventory::homeInstallEntry(*program, home).value_or(*program);
    app.name = entry->name.trimmed().isEmpty() ? QFileInfo(*program).completeBaseName() : entry->name;
    app.bundleIdentifier = QFileInfo(path).completeBaseName();
    app.source = AppSource::home;
    app.desktopEntries = { path };
    return app;
}

bool isPartOf(const QString& path, const QList<InstalledApp>& apps)
{
    return std::any_of(apps.begin(), apps.end(), [&path](const InstalledApp& app) {
        return path == app.url || path.startsWith(app.url + QLatin1Char('/'));
    });
}

} // namespace

const QList<std::pair<AppDataItem::Kind, QString>>& AppInventory::homeDataFolders()
{
    static const QList<std::pair<Kind, QString>> folders {
        { Kind::containers, QStringLiteral(".var/app") },
        { Kind::preferences, QStringLiteral(".config") },
        { Kind::applicationSupport, QStringLiteral(".local/share") },
        { Kind::caches, QStringLiteral(".cache") },
    };
    return folders;
}

QList<InstalledApp> AppInventory::flatpakApps(
    const QList<FlatpakService::ListedApp>& listed, const QString& home, const QString& systemFlatpaks)
{
    QList<InstalledApp> apps;
    QSet<QString> seen;
    for (const FlatpakService::ListedApp& entry : listed) {
        const QString folder = installationFolder(entry.installation, home, systemFlatpaks)
            + QStringLiteral("/app/") + entry.application;
        // An application installed in two branches is listed twice; it is one application to remove.
        if (!FlatpakService::installationOption(entry.installation) || seen.contains(folder)) continue;
        seen.insert(folder);
        InstalledApp app;
        app.url = QDir::cleanPath(folder);
        app.name = entry.name;
        app.bundleIdentifier = entry.application;
        app.version = entry.version;
        app.source = AppSource::flatpak;
        app.flatpakInstallation = entry.installation;
        apps.append(app);
    }
    return apps;
}

QList<InstalledApp> AppInventory::findHomeApps(const QString& home)
{
    QList<InstalledApp> apps;
    QHash<QString, qsizetype> indexOfUrl;
    for (const QString& path : sortedEntries(launcherFolder(home))) {
        const std::optional<InstalledApp> app = launcherApp(path, home);
        if (!app) continue;
        // A second launcher of the same installation (another edition's, a profile's) goes with it.
        if (const auto known = indexOfUrl.constFind(app->url); known != indexOfUrl.constEnd()) {
            apps[*known].desktopEntries.append(path);
            continue;
        }
        indexOfUrl.insert(app->url, apps.size());
        apps.append(*app);
    }
    for (const QString& path : sortedEntries(home + QStringLiteral("/Applications"))) {
        const QFileInfo file(path);
        if (file.suffix().toLower() != QLatin1String("appimage") || file.isSymLink() || !file.isFile())
            continue;
        const QString program = FileChecks::resolvedPath(path).value_or(QDir::cleanPath(path));
        if (isPartOf(program, apps)) continue;
        InstalledApp app;
        app.url = program;
        app.name = appImageName(file.completeBaseName());
        app.source = AppSource::home;
        apps.append(app);
    }
    for (InstalledApp& app : apps)
        app.commandLinks = commandLinksInto(app.url, home);
    std::stable_sort(apps.begin(), apps.end(),
        [](const InstalledApp& a, const InstalledApp& b) { return precedesByPath(a.url, b.url); });
    return apps;
}

const QStringList& AppInventory::homeInstallRoots()
{
    static const QStringList roots { QStringLiteral(".local/opt"), QStringLiteral("opt"),
        QStringLiteral("Applications"), QStringLiteral(".local/share/JetBrains/Toolbox/apps") };
    return roots;
}

std::optional<QString> AppInventory::homeInstallEntry(const QString& path, const QString& home)
{
    const std::optional<QString> resolved = FileChecks::resolvedPath(path);
    const std::optional<QString> resolvedHome = FileChecks::resolvedPath(home);
    if (!resolved || !resolvedHome) return std::nullopt;
    const auto entryIn = [&](const QString& root) -> std::optional<QString> {
        const std::optional<QString> folder = FileChecks::resolvedPath(home + u'/' + root);
        if (!folder || !folder->startsWith(*resolvedHome + u'/') || !resolved->startsWith(*folder + u'/'))
            return std::nullopt;
        return *folder + u'/' + resolved->mid(folder->size() + 1).section(u'/', 0, 0);
    };
    for (const QString& root : homeInstallRoots())
        if (const std::optional<QString> entry = entryIn(root)) return entry;
    const std::optional<QString> local = entryIn(QStringLiteral(".local"));
    if (local && local->endsWith(QLatin1String(".app")) && FileChecks::isFolderEntry(*local)) return local;
    return std::nullopt;
}

QStringList AppInventory::commandLinksInto(const QString& target, const QString& home)
{
    const std::optional<QString> resolvedTarget = FileChecks::resolvedPath(target);
    if (!resolvedTarget) return {};
    QStringList links;
    for (const QString& entry : sortedEntries(home + QStringLiteral("/.local/bin"))) {
        if (!QFileInfo(entry).isSymLink()) continue;
        const std::optional<QString> resolved = FileChecks::resolvedPath(entry);
        if (resolved && (*resolved == *resolvedTarget || resolved->startsWith(*resolvedTarget + u'/')))
            links.append(QDir::cleanPath(entry));
    }
    return links;
}

QList<AppInventory::DataMatch> AppInventory::matchHomeData(const InstalledApp& app, const QString& home)
{
    QList<DataMatch> matches;
    const QString identifier = app.bundleIdentifier.value_or(QString());
    const auto matchIn = [&](Kind kind, const QString& folder, const QString& name, bool exact) {
        const QString candidate = home + u'/' + folder + u'/' + name;
        if (!isSafePathComponent(name) || !FileChecks::exists(candidate)) return false;
        matches.append({ kind, candidate, exact });
        return true;
    };
    for (const auto& [kind, folder] : homeDataFolders()) {
        if (app.source == AppSource::flatpak && kind == Kind::containers)
            matchIn(kind, folder, identifier, true);
        if (app.source != AppSource::home || kind == Kind::containers) continue;
        if (matchIn(kind, folder, identifier, true)) continue;
        // Settings and data folders often carry the application's name in lower case.
        if (!matchIn(kind, folder, app.name, false) && app.name.toLower() != app.name)
            matchIn(kind, folder, app.name.toLower(), false);
    }
    return matches;
}

QMap<QString, QList<AppInventory::DataMatch>> AppInventory::leftBehindHomeData(const QString& home,
    const InstalledNames& installed, const std::optional<QSet<QString>>& flatpaks,
    const std::function<bool(const QString&)>& isRegistered)
{
    // Settings files of the freedesktop world carry ".ini" where the Library's carry ".plist".
    static const QStringList suffixes = librarySuffixes() + QStringList { QStringLiteral(".ini") };
    LibraryListing listing;
    for (const auto& [kind, folder] : homeDataFolders())
        if (kind != Kind::containers) listing.folders.insert(kind, listFolder(home + u'/' + folder));
    QMap<QString, QList<DataMatch>> found = leftBehindData(listing, installed, isRegistered, suffixes);
    if (!flatpaks) return found;
    for (const QString& entry : listFolder(home + QStringLiteral("/.var/app"))) {
        const QString identifier = QFileInfo(entry).fileName();
        if (identifier.startsWith(QLatin1Char('.')) || flatpaks->contains(identifier)
            || installed.owns(identifier) || isRegistered(identifier))
            continue;
        found[identifier].append({ Kind::containers, entry, true });
    }
    return found;
}

} // namespace vellumtide
