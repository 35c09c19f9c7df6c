#include "base/PlatformWords.h"

#include "base/XdgFolders.h"
#include "platform/ApplicationLookup.h"
#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFile>

namespace vellumtide::PlatformWords {

namespace {

const QString folderType = QStringLiteral("inode/directory");

QString choose(Platform platform, const char* mac, const char* other)
{
    return QString::fromUtf8(platform == Platform::macOS ? mac : other);
}

QStringList applicationFolders(const XdgFolders& xdg)
{
    QStringList folders { xdg.dataHome + QStringLiteral("/applications") };
    for (const QString& dataDir : xdg.dataDirs)
        folders.append(dataDir + QStringLiteral("/applications"));
    return folders;
}

// The mimeapps.list files in their order of precedence.
QStringList mimeAppsLists(const XdgFolders& xdg, const QString& currentDesktop)
{
    QStringList folders { xdg.configHome };
    folders += xdg.configDirs;
    folders += applicationFolders(xdg);
    const QStringList desktops = currentDesktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList lists;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            lists.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    }
    return lists;
}

// The desktop-file ids that the file lists for folders in `group`, in their order.
QStringList idsForFolders(const QString& path, const QString& group)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    bool inGroup = false;
    for (const QString& rawLine : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == group;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0 || line.left(equals).trimmed() != folderType) continue;
        QStringList ids;
        for (const QString& id : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!id.trimmed().isEmpty()) ids.append(id.trimmed());
        return ids;
    }
    return {};
}

} // namespace

QString thisComputer(Platform platform)
{
    return choose(platform, "this Mac", "this computer");
}

QString yourComputer(Platform platform)
{
    return choose(platform, "your Mac", "your computer");
}

QString operatingSystem(Platform platform)
{
    return choose(platform, "macOS", "the system");
}

QString fileManager(Platform platform)
{
    if (platform == Platform::macOS) return QStringLiteral("Finder");
    return defaultFileManagerName(QProcessEnvironment::systemEnvironment())
        .value_or(QStringLiteral("the file manager"));
}

QString serverAddressShortcut(Platform platform)
{
    return choose(platform, "Cmd+K", "Ctrl+L");
}

std::optional<QString> defaultFileManagerName(const QProcessEnvironment& environment)
{
    const XdgFolders xdg
        = XdgFolders::of(environment.value(QStringLiteral("HOME"), QDir::homePath()), environment);
    const QStringList folders = applicationFolders(xdg);
    QStringList candidates;
    for (const QString& list : mimeAppsLists(xdg, environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))))
        candidates += idsForFolders(list, QStringLiteral("[Default Applications]"));
    for (const QString& folder : folders)
        candidates
            += idsForFolders(folder + QStringLiteral("/mimeinfo.cache"), QStringLiteral("[MIME Cache]"));
    for (const QString& id : candidates) {
        const std::optional<QString> path = ApplicationLookup::desktopEntryPath(id, folders);
        const std::optional<DesktopEntry> entry = path ? DesktopEntry::read(*path) : std::nullopt;
        if (entry && !entry->name.isEmpty()) return entry->name;
    }
    return std::nullopt;
}

} // namespace vellumtide::PlatformWords
