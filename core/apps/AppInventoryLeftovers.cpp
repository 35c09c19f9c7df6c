#include "apps/AppInventory.h"

#include "base/AppSupport.h"
#include "base/UserDefaults.h"
#include "base/XdgFolders.h"
#include "platform/ApplicationLookup.h"
#include "platform/DesktopEntry.h"

#include <QDirIterator>
#include <QFileInfo>

#include <array>

namespace vellumtide {

namespace {

using Kind = AppDataItem::Kind;

constexpr std::array<const char*, 9> kIgnoredIdentifierPrefixes { "org.swift", "com.apple", "org.python",
    "com.github.git", "org.llvm", "homebrew", "com.docker", "org.cups", "net.java" };

const QSet<QString>& topLevelDomains()
{
    static const QSet<QString> domains { "com", "org", "net", "io", "dev", "app", "co", "me", "ai", "tv",
        "win", "company", "info", "biz", "tech", "software", "studio", "design", "cloud", "pro", "xyz",
        "site", "online", "edu", "gov" };
    return domains;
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
    if (const std::optional<QString> identifier = identifierWithin(QFileInfo(path).completeBaseName()))
        names.insert(*identifier);
    names.remove(QString());
    return names;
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
            const QString candidate = withoutSuffix(QFileInfo(entry).fileName(), suffixes);
            if (!looksLikeBundleIdentifier(candidate) || isIgnoredIdentifier(candidate)) continue;
            // The cheap test first: the registry is a lookup across the disk.
            if (installed.owns(candidate) || isRegistered(candidate)) continue;
            found[candidate].append({ kind, entry, true });
        }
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
    if (!topLevelDomains().contains(labels.first()) && labels.first().size() != 2) return true;
    for (const char* prefix : kIgnoredIdentifierPrefixes) {
        const QLatin1String entry(prefix);
        if (identifier == entry || identifier.startsWith(entry + QLatin1Char('.'))) return true;
    }
    return false;
}

} // namespace vellumtide
