#include "apps/AppInventory.h"

#include "base/AppSupport.h"
#include "base/JsonValues.h"
#include "base/UserDefaults.h"
#include "base/WalkedMounts.h"
#include "base/XdgFolders.h"
#include "platform/ApplicationLookup.h"
#include "platform/DesktopEntry.h"
#include "scan/ProjectDetector.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>
#include <deque>

namespace vellumtide {

namespace {

using Kind = AppDataItem::Kind;

// The desktop's own data (GNOME's, freedesktop's, KDE's) goes by these too, with or without an app.
constexpr std::array<const char*, 12> kIgnoredIdentifierPrefixes { "org.swift", "com.apple", "org.python",
    "com.github.git", "org.llvm", "homebrew", "com.docker", "org.cups", "net.java", "org.gnome",
    "org.freedesktop", "org.kde" };

// Real top-level domains that vendors name their apps after. A fixed list, never any two letters: a
// name such as "db.backup.2024" or "my.old.stuff" is the user's own, not an app's.
const QSet<QString>& topLevelDomains()
{
    static const QSet<QString> domains { "com", "org", "net", "io", "dev", "app", "co", "me", "ai", "tv",
        "win", "company", "info", "biz", "tech", "software", "studio", "design", "cloud", "pro", "xyz",
        "site", "online", "edu", "gov", "de", "fr", "uk", "nl", "se", "ch", "at", "be", "jp", "cn", "ru",
        "pl", "cz", "eu", "us", "ca", "au", "fi", "dk", "nz", "br", "kr", "tw", "hu", "sk", "ua", "gg",
        "sh" };
    return domains;
}

// The folders a look for projects' app identifiers goes down from the home folder: deep enough for
// "<projects>/<project>/src-tauri".
constexpr int kProjectSearchDepth = 3;
constexpr int kProjectSearchFolders = 20000;

// The identifier a Tauri project gives its app ("identifier", or "tauri.bundle.identifier" in older
// files); the app's data is named after it while the user builds it.
std::optional<QString> tauriIdentifier(const QString& configFile)
{
    QFile file(configFile);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QJsonObject> config = jsonObject(file.read(1 << 20));
    if (!config) return std::nullopt;
    QString identifier = config->value(QStringLiteral("identifier")).toString();
    if (identifier.isEmpty())
        identifier = config->value(QStringLiteral("tauri"))
                         .toObject()
                         .value(QStringLiteral("bundle"))
                         .toObject()
                         .value(QStringLiteral("identifier"))
                         .toString();
    return identifier.isEmpty() ? std::nullopt : std::optional(identifier);
}

// The app identifiers of the projects in the home folder's visible folders, a few levels down.
QSet<QString> projectIdentifiers(const QString& home)
{
    QSet<QString> identifiers;
    // A drive mounted in the home is looked into only where it answers: a stopped sshfs in `~/gdrive`
    // would hold the page for good.
    WalkedMounts mounts(home, WalkedMounts::defaultTimeout);
    std::deque<std::pair<QString, int>> folders { { home, 0 } };
    int visited = 0;
    while (!folders.empty() && visited++ < kProjectSearchFolders) {
        const auto [folder, depth] = folders.front();
        folders.pop_front();
        const QDir dir(folder);
        if (const std::optional<QString> identifier
            = tauriIdentifier(dir.filePath(QStringLiteral("tauri.conf.json"))))
            identifiers.insert(identifier->toLower());
        if (depth == kProjectSearchDepth) continue;
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            if (entry.fileName() != QLatin1String("node_modules") && mounts.answers(entry.filePath()))
                folders.emplace_back(entry.filePath(), depth + 1);
    }
    return identifiers;
}

// The names of the programs on the PATH: a command-line tool names its data after itself.
QSet<QString> programsOnPath()
{
    QSet<QString> names;
    const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders)
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Executable))
            names.insert(name.toLower());
    return names;
}

// A launcher's name without the suffix some vendors add to it ("org.telegram.desktop._8b2f06c2e1d5f0a6"):
// the name still names the app.
QString withoutVendorSuffix(const QString& baseName)
{
    static const QRegularExpression suffix(QStringLiteral("\\._[0-9A-Fa-f]{6,}$"));
    return QString(baseName).remove(suffix);
}

// Data that holds a repository or a project, at its top or up to two folders down (a vault of notes kept
// in git), is the user's work. The scan runs on a worker, and only names that look like an app's are read.
bool holdsProject(const QString& entry)
{
    return ProjectDetector::projectNear(entry, 2).has_value();
}

QString withoutSuffix(const QString& name, const QStringList& suffixes)
{
    for (const QString& suffix : suffixes)
        if (name.endsWith(suffix)) return name.chopped(suffix.size());
    return name;
}

// The candidate itself or any of its dot-ended prefixes is in the set: a few lookups per candidate
// rather than one comparison per installed application.
bool isOwnedBy(const QString& candidate, const QSet<QString>& names)
{
    if (names.contains(candidate)) return true;
    for (qsizetype dot = candidate.indexOf(QLatin1Char('.')); dot >= 0;
         dot = candidate.indexOf(QLatin1Char('.'), dot + 1))
        if (names.contains(candidate.left(dot))) return true;
    return false;
}

// A reverse-DNS id inside a desktop file's name ("appimagekit_0f1e-io.github.Tool"), where packaging
// tools prefix it.
std::optional<QString> identifierWithin(const QString& baseName)
{
    for (qsizetype start = 0; start >= 0 && start < baseName.size();) {
        const QString candidate = baseName.mid(start);
        if (AppInventory::looksLikeBundleIdentifier(candidate)
            && !AppInventory::isIgnoredIdentifier(candidate))
            return candidate;
        const qsizetype dash = baseName.indexOf(u'-', start);
        const qsizetype underscore = baseName.indexOf(u'_', start);
        start = dash < 0 ? underscore : (underscore < 0 ? dash : std::min(dash, underscore));
        if (start >= 0) ++start;
    }
    return std::nullopt;
}

// What else a desktop entry names its application by: its icon's name, its program's, and a reverse-DNS
// id in its file name or icon. Programs name their data after any of them, the last one often continued
// ("io.github.tool-rev.tool-rev" of the program "tool").
QSet<QString> namesOfEntry(const QString& path)
{
    QSet<QString> names;
    const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
    if (!entry) return names;
    if (!entry->icon.isEmpty() && !entry->icon.contains(u'/')) names.insert(entry->icon);
    if (const std::optional<QStringList> command = entry->commandLine({}); command && !command->isEmpty())
        names.insert(QFileInfo(command->first()).fileName());
    const QString baseName = withoutVendorSuffix(QFileInfo(path).completeBaseName());
    names.insert(baseName);
    if (const std::optional<QString> identifier = identifierWithin(baseName)) names.insert(*identifier);
    names.remove(QString());
    return names;
}

// Whether dotted labels are the user's own naming rather than a vendor's reverse-domain identifier
// ("me.backup.2024", "de.steuer.2024", "app.settings.old", "co.op.minutes"): an identifier names an
// organisation in its second label (three characters or more, a letter among them, no word people name their
// own things by: "1password" is a maker's), none of its labels is a number or a date, and none after the
// organisation says the thing is a copy.
bool isUsersOwnNaming(const QStringList& labels)
{
    static const QSet<QString> copyWords { "old", "bak", "backup", "backups", "orig", "original", "copy",
        "tmp", "temp", "prev", "previous", "save", "saved", "archive", "archived", "new", "last" };
    static const QSet<QString> ownWords { "settings", "config", "configs", "data", "files", "notes", "docs",
        "stuff", "mine", "misc", "test", "tests", "private", "personal", "work" };
    static const QRegularExpression numberOrDate(QStringLiteral("^[0-9_-]+$"));
    for (qsizetype i = 1; i < labels.size(); ++i)
        if ((i > 1 && copyWords.contains(labels[i])) || numberOrDate.match(labels[i]).hasMatch()) return true;
    const QString& organisation = labels.value(1);
    return organisation.size() < 3
        || std::none_of(organisation.begin(), organisation.end(), [](QChar c) { return c.isLetter(); })
        || ownWords.contains(organisation);
}

bool isIdentifierByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

} // namespace

const QList<AppDataItem::Kind>& AppInventory::orphanKinds()
{
    static const QList<Kind> kinds { Kind::containers, Kind::applicationSupport, Kind::caches,
        Kind::savedState, Kind::httpStorages, Kind::webKit, Kind::preferences };
    return kinds;
}

bool AppInventory::InstalledNames::owns(const QString& candidate) const
{
    const QString lower = candidate.toLower();
    if (isOwnedBy(candidate, identifiers) || isOwnedBy(lower, systemNames)) return true;
    // An identifier's last part is the product's name, which a program's or launcher's name may begin.
    if (!lower.contains(u'.')) return false;
    const QString product = lower.section(u'.', -1);
    if (systemNames.contains(product)) return true;
    for (qsizetype dash = product.indexOf(u'-'); dash > 0; dash = product.indexOf(u'-', dash + 1))
        if (systemNames.contains(product.left(dash))) return true;
    return false;
}

QSet<QString> AppInventory::systemApplicationNames(
    const QString& home, const QString& systemFlatpaks, const QList<FlatpakService::ListedApp>& flatpaks)
{
    // Flatpak's exports are in $XDG_DATA_DIRS only where its profile script ran for the session.
    QStringList folders
        = ApplicationLookup::desktopEntryFolders(home, QProcessEnvironment::systemEnvironment());
    folders << home + QStringLiteral("/.local/share/flatpak/exports/share/applications")
            << systemFlatpaks + QStringLiteral("/exports/share/applications");
    folders.removeDuplicates();
    QSet<QString> names;
    for (const QString& name : ApplicationLookup::applicationNames(folders))
        names.insert(name.toLower());
    for (const QString& folder : folders) {
        QDirIterator entries(
            folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (entries.hasNext())
            for (const QString& name : namesOfEntry(entries.next()))
                names.insert(name.toLower());
    }
    for (const FlatpakService::ListedApp& app : flatpaks)
        names.insert(app.application.toLower());
    names += programsOnPath();
    names += projectIdentifiers(home);
    return names;
}

QSet<QString> AppInventory::ownIdentifiers()
{
    return { QString::fromLatin1(UserDefaults::currentIdentifier),
        QString::fromLatin1(UserDefaults::earlierIdentifier) };
}

QStringList AppInventory::ownFolders(const QString& home)
{
    QStringList folders = QStringList { AppSupport::folder(home),
        XdgFolders::of(home, QProcessEnvironment::systemEnvironment()).dataHome + u'/'
            + QLatin1String(AppSupport::dataFolderName) }
        + AppSupport::earlierFolders(home);
    folders.removeDuplicates();
    return folders;
}

const QStringList& AppInventory::librarySuffixes()
{
    static const QStringList suffixes { QStringLiteral(".plist"), QStringLiteral(".savedState"),
        QStringLiteral(".binarycookies") };
    return suffixes;
}

QMap<QString, QList<AppInventory::DataMatch>> AppInventory::leftBehindData(const LibraryListing& listing,
    const InstalledNames& installed, const std::function<bool(const QString&)>& isRegistered,
    const QStringList& suffixes)
{
    QMap<QString, QList<DataMatch>> found;
    for (const Kind kind : orphanKinds()) {
        for (const QString& entry : listing.folders.value(kind)) {
            // A link is the user's doing: what it leads to was put elsewhere on purpose (another disk, a
            // repository of settings), and the link itself frees nothing.
            if (QFileInfo(entry).isSymLink()) continue;
            const QString candidate = withoutSuffix(QFileInfo(entry).fileName(), suffixes);
            if (!looksLikeBundleIdentifier(candidate) || isIgnoredIdentifier(candidate)) continue;
            // The cheap test first: the registry is a lookup across the disk.
            if (installed.owns(candidate) || isRegistered(candidate) || holdsProject(entry)) continue;
            found[candidate].append({ kind, entry, true });
        }
    }
    return found;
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
    // A sandbox folder is named by Flatpak after its app's id, whatever domain that names.
    for (const QString& entry : listFolder(home + QStringLiteral("/.var/app"))) {
        const QString identifier = QFileInfo(entry).fileName();
        if (!FlatpakService::isValidIdentifier(identifier) || flatpaks->contains(identifier)
            || installed.owns(identifier) || isRegistered(identifier) || holdsProject(entry))
            continue;
        found[identifier].append({ Kind::containers, entry, true });
    }
    return found;
}

bool AppInventory::looksLikeBundleIdentifier(const QString& text)
{
    const QList<QByteArray> pieces = text.toUtf8().split('.');
    if (pieces.size() < 3) return false;
    return std::all_of(pieces.begin(), pieces.end(), [](const QByteArray& piece) {
        return !piece.isEmpty() && std::all_of(piece.begin(), piece.end(), isIdentifierByte);
    });
}

bool AppInventory::isIgnoredIdentifier(const QString& identifier)
{
    const QString lower = identifier.toLower();
    if (lower.startsWith(QLatin1String("group.")) || lower.startsWith(QLatin1String("systemgroup.")))
        return true;
    if (lower.contains(QLatin1String(".apple."))) return true;
    const QStringList labels = lower.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (labels.isEmpty()) return true;
    if (!topLevelDomains().contains(labels.first()) || isUsersOwnNaming(labels)) return true;
    // A command-line tool's ("com.vercel.cli"): its login, not an app's data.
    if (labels.last() == QLatin1String("cli") || labels.last().endsWith(QLatin1String("-cli"))) return true;
    for (const char* prefix : kIgnoredIdentifierPrefixes) {
        const QLatin1String entry(prefix);
        if (identifier == entry || identifier.startsWith(entry + QLatin1Char('.'))) return true;
    }
    return false;
}

} // namespace vellumtide
