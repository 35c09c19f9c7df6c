#pragma once

#include "archive/DestinationDrive.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <stop_token>

namespace vellumtide {

// The names, kinds and sizes of what a folder holds: what a copy is looked at by once it bears its
// final name, since a file system may lose what a folder holds when the folder is renamed (a FUSE FAT
// driver was seen to). Sizes count for regular files only, as each file system gives its folders
// sizes of its own.
class CopyListing {
public:
    // Everything below `folder` that a copy on `drive` holds. Throws CancellationError when stopped,
    // Error when an item cannot be read.
    static CopyListing of(
        const QString& folder, std::stop_token stop = {}, const DestinationDrive& drive = {});

    // The remote command that prints the listing of `quotedFolder` (quoted for the remote shell), each
    // item as "<kind> <size> ./<path>" ended by a NUL, for parse().
    static QString command(const QString& quotedFolder);
    // Reads what command() printed; nothing when it is not such a listing.
    static std::optional<CopyListing> parse(const QByteArray& printed);

    // The first way in which `now` differs from this listing, for the user; nothing when they match.
    std::optional<QString> differenceFrom(const CopyListing& now) const;

    // Looks at the copy `folder` under its final name: nothing when it holds this listing, else why
    // not, in words (see changed()).
    std::optional<QString> lookAt(const QString& folder, std::stop_token stop = {}) const;
    // "The copy at <where> no longer holds what was proved once it took its name: <difference>."
    static QString changed(const QString& where, const QString& difference);

    bool operator==(const CopyListing&) const = default;

private:
    void add(const QByteArray& relativePath, char kind, qint64 size);

    QMap<QByteArray, QByteArray> m_items; // "<kind> <size>" by path below the folder
};

} // namespace vellumtide
