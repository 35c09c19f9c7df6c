#include "apps/AppInventory.h"

#include <QFileInfo>

#include <array>

namespace vellumtide {

namespace {

using Kind = AppDataItem::Kind;

constexpr std::array<const char*, 3> kSuffixes { ".plist", ".savedState", ".binarycookies" };

constexpr std::array<const char*, 9> kIgnoredIdentifierPrefixes { "org.swift", "com.apple", "org.python",
    "com.github.git", "org.llvm", "homebrew", "com.docker", "org.cups", "net.java" };

const QSet<QString>& topLevelDomains()
{
    static const QSet<QString> domains { "com", "org", "net", "io", "dev", "app", "co", "me", "ai", "tv",
        "win", "company", "info", "biz", "tech", "software", "studio", "design", "cloud", "pro", "xyz",
        "site", "online", "edu", "gov" };
    return domains;
}

QString withoutKnownSuffix(const QString& name)
{
    for (const char* suffix : kSuffixes)
        if (name.endsWith(QLatin1String(suffix))) return name.chopped(qsizetype(qstrlen(suffix)));
    return name;
}

// The candidate itself or any of its dot-ended prefixes is installed: a few lookups per candidate
// rather than one comparison per installed application.
bool isOwnedByInstalled(const QString& candidate, const QSet<QString>& installed)
{
    if (installed.contains(candidate)) return true;
    for (qsizetype dot = candidate.indexOf(QLatin1Char('.')); dot >= 0;
         dot = candidate.indexOf(QLatin1Char('.'), dot + 1))
        if (installed.contains(candidate.left(dot))) return true;
    return false;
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

QMap<QString, QList<AppInventory::DataMatch>> AppInventory::leftBehindData(const LibraryListing& listing,
    const QSet<QString>& installedIdentifiers, const std::function<bool(const QString&)>& isRegistered)
{
    QMap<QString, QList<DataMatch>> found;
    for (const Kind kind : orphanKinds()) {
        for (const QString& entry : listing.folders.value(kind)) {
            const QString candidate = withoutKnownSuffix(QFileInfo(entry).fileName());
            if (!looksLikeBundleIdentifier(candidate) || isIgnoredIdentifier(candidate)) continue;
            // The cheap test first: the registry is a lookup across the disk.
            if (isOwnedByInstalled(candidate, installedIdentifiers) || isRegistered(candidate)) continue;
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
