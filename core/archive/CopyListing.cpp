/*
 * Lists a folder as a map from path to kind and size, either by walking it locally or by parsing
 * what the remote find command printed. Both ways leave out sockets and the folder itself and give
 * 0 as the size of anything but a regular file, so their listings can be compared directly. No
 * file content is read.
 */
#include "archive/CopyListing.h"

#include "archive/FolderWalk.h"
#include "archive/KeptModes.h"
#include "base/Error.h"

#include <QFile>

namespace vellumtide {

CopyListing CopyListing::of(const QString& folder, std::stop_token stop, const DestinationDrive& drive)
{
    CopyListing listing;
    FolderWalk::walk(folder, {}, stop, [&](const WalkItem& item) {
        const char kind = KeptModes::kindOf(item.info.st_mode);
        if (kind != 0 && drive.holds(item))
            listing.add(item.relativePath, kind, kind == 'f' ? qint64(item.info.st_size) : 0);
    });
    return listing;
}

QString CopyListing::command(const QString& quotedFolder)
{
    // Changing into the folder first makes each path start with ".", the form parse() insists on.
    // The NUL after each record lets names contain spaces and newlines.
    return QStringLiteral("cd %1 && find . ! -type s -printf '%y %s %p\\0'").arg(quotedFolder);
}

std::optional<CopyListing> CopyListing::parse(const QByteArray& printed)
{
    // Output cut off inside a record lacks the final NUL and is refused; empty output gives an
    // empty listing.
    if (!printed.isEmpty() && !printed.endsWith('\0')) return std::nullopt;
    CopyListing listing;
    QList<QByteArray> records = printed.split('\0');
    records.removeLast();
    for (const QByteArray& record : records) {
        // In "f 120 ./a/b" the search from index 2 finds the space at 5, so the size is 120 and
        // the path "./a/b", stored as "a/b". Without a size, ok stays false and the record is
        // refused before record[1] is read.
        const qsizetype gap = record.indexOf(' ', 2);
        bool ok = false;
        const qint64 size = gap > 2 ? record.mid(2, gap - 2).toLongLong(&ok) : 0;
        const QByteArray path = record.mid(gap + 1);
        if (!ok || record[1] != ' ' || (path != "." && !path.startsWith("./"))) return std::nullopt;
        // The folder itself is the one a local listing never names.
        if (path != ".") listing.add(path.mid(2), record[0], record[0] == 'f' ? size : 0);
    }
    return listing;
}

std::optional<QString> CopyListing::differenceFrom(const CopyListing& now) const
{
    // Missing and changed items are reported before any extra one, whatever their paths.
    for (auto item = m_items.cbegin(); item != m_items.cend(); ++item) {
        const auto found = now.m_items.constFind(item.key());
        if (found == now.m_items.cend()) return QFile::decodeName(item.key()) + QStringLiteral(" is missing");
        if (*found != *item) return QFile::decodeName(item.key()) + QStringLiteral(" is not what was proved");
    }
    for (auto item = now.m_items.cbegin(); item != now.m_items.cend(); ++item)
        if (!m_items.contains(item.key()))
            return QFile::decodeName(item.key()) + QStringLiteral(" was not proved");
    return std::nullopt;
}

std::optional<QString> CopyListing::lookAt(const QString& folder, std::stop_token stop) const
{
    std::optional<QString> difference;
    try {
        difference = differenceFrom(of(folder, stop));
    } catch (const Error& e) {
        // A folder that cannot be read counts as changed, with the error's text as the difference.
        difference = e.message();
    }
    if (!difference) return std::nullopt;
    return changed(folder, *difference);
}

QString CopyListing::changed(const QString& where, const QString& difference)
{
    return QStringLiteral("The copy at %1 no longer holds what was proved once it took its name: %2.")
        .arg(where, difference);
}

void CopyListing::add(const QByteArray& relativePath, char kind, qint64 size)
{
    // The brackets keep kind and ' ' from being added as numbers; the value reads like "f 120".
    m_items.insert(relativePath, kind + (' ' + QByteArray::number(size)));
}

} // namespace vellumtide
