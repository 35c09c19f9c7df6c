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

// The program a launcher entry starts, when it is a file of the home folder.
std::optional<QString> homeProgram(const DesktopEntry& entry, const QString& home)
{
    const std::optional<QStringList> command = entry.commandLine({});
    if (!command || command->isEmpty() || !QDir::isAbsolutePath(command->first())) return std::nullopt;
    const QString program = QDir::cleanPath(command->first());
    if (!FileChecks::exists(program) || QFileInfo(program).isDir() || !FileChecks::isInside(program, home))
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

std::optional<InstalledApp> launcherApp(const QString& path, const QString& home)
{
    if (!path.endsWith(QLatin1String(".desktop"))) return std::nullopt;
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
    if (!entry || entry->type != QLatin1String("Application") || entry->hidden) return std::nullopt;
    const std::optional<QString> program = homeProgram(*entry, home);
    if (!program) return std::nullopt;
    InstalledApp app;
    app.url = *program;
    app.name = entry->name.trimmed().isEmpty() ? QFileInfo(*program).completeBaseName() : entry->name;
    app.bundleIdentifier = QFileInfo(path).completeBaseName();
    app.source = AppSource::home;
    app.desktopEntry = path;
    return app;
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
    QSet<QString> programs;
    for (const QString& path : sortedEntries(launcherFolder(home))) {
        const std::optional<InstalledApp> app = launcherApp(path, home);
        if (!app || programs.contains(app->url)) continue;
        programs.insert(app->url);
        apps.append(*app);
    }
    for (const QString& path : sortedEntries(home + QStringLiteral("/Applications"))) {
        const QFileInfo file(path);
        if (file.suffix().toLower() != QLatin1String("appimage") || file.isSymLink() || !file.isFile()
            || programs.contains(QDir::cleanPath(path)))
            continue;
        InstalledApp app;
        app.url = QDir::cleanPath(path);
        app.name = appImageName(file.completeBaseName());
        app.source = AppSource::home;
        apps.append(app);
    }
    std::stable_sort(apps.begin(), apps.end(),
        [](const InstalledApp& a, const InstalledApp& b) { return precedesByPath(a.url, b.url); });
    return apps;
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
    const QSet<QString>& installedIdentifiers, const std::optional<QSet<QString>>& flatpaks,
    const std::function<bool(const QString&)>& isRegistered)
{
    LibraryListing listing;
    for (const auto& [kind, folder] : homeDataFolders())
        if (kind != Kind::containers) listing.folders.insert(kind, listFolder(home + u'/' + folder));
    QMap<QString, QList<DataMatch>> found = leftBehindData(listing, installedIdentifiers, isRegistered);
    if (!flatpaks) return found;
    for (const QString& entry : listFolder(home + QStringLiteral("/.var/app"))) {
        const QString identifier = QFileInfo(entry).fileName();
        if (identifier.startsWith(QLatin1Char('.')) || flatpaks->contains(identifier)
            || installedIdentifiers.contains(identifier) || isRegistered(identifier))
            continue;
        found[identifier].append({ Kind::containers, entry, true });
    }
    return found;
}

} // namespace vellumtide
