/*
 * Derives the share name from an SMB address, converts a destination's kind to and from its stored
 * word, and hashes whole destinations. Both conversions read the same table, so a word written by
 * one is understood by the other.
 */
#include "archive/SavedDestination.h"

#include "base/EnumNames.h"

#include <QUrl>

namespace vellumtide {

namespace {
constexpr EnumNames<SavedDestination::Kind, 2> kKindNames { {
    { SavedDestination::Kind::smb, "smb" },
    { SavedDestination::Kind::ssh, "ssh" },
} };

// The last component of a URL path as Foundation names it: trailing slashes are ignored, and a
// path of slashes only is "/" itself.
QString lastPathComponent(const QString& path)
{
    // For "/Backups/" `end` drops from 9 to 8, the slash before it is at 0, and mid(1, 7) gives
    // "Backups". Without a slash lastIndexOf gives -1, so `start` is 0.
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    if (end == 0) return path.isEmpty() ? QString() : QStringLiteral("/");
    const qsizetype start = path.lastIndexOf(u'/', end - 1) + 1;
    return path.mid(start, end - start);
}
} // namespace

std::optional<QString> SavedDestination::shareName() const
{
    if (kind != Kind::smb) return std::nullopt;
    const QUrl url(smbURL, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString component = lastPathComponent(url.path(QUrl::FullyDecoded));
    if (component.isEmpty()) return std::nullopt;
    return component;
}

QString SavedDestination::toString(Kind kind)
{
    return enumToString(kKindNames, kind);
}

std::optional<SavedDestination::Kind> SavedDestination::kindFromString(const QString& raw)
{
    return enumFromString(kKindNames, raw);
}

size_t qHash(const SavedDestination& destination, size_t seed)
{
    // Hashes the same fields the defaulted operator== compares, so equal destinations hash alike.
    return qHashMulti(seed, destination.id, int(destination.kind), destination.name, destination.smbURL,
        destination.user, destination.host, destination.remotePath);
}

} // namespace vellumtide
