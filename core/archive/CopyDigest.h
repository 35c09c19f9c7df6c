#pragma once

#include "archive/DestinationDrive.h"
#include "archive/DigestSum.h"
#include "archive/FolderMeasure.h"
#include "archive/FolderWalk.h"
#include "scan/DirectoryReader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace vellumtide {

// What a copy must give back of one item of a tree: its kind, its permission bits (none for a link),
// and its content: the SHA-256 of a regular file's bytes, or the text of a link.
struct ItemDigest {
    char kind = 0; // 'd' folder, 'f' regular file, 'l' symbolic link, 'p' FIFO
    int mode = 0;
    QByteArray content;
    // A regular file's size in bytes; nothing for other kinds and where it is not known (a server's
    // digest, a proof stored before sizes were kept).
    std::optional<qint64> size {};

    // Kind and mode of `item`, the text of a link and the size of a file; a file's hash is the
    // caller's to add.
    static ItemDigest of(const WalkItem& item);

    bool operator==(const ItemDigest&) const = default;
};

// The digest of a whole tree. Two trees hold the same when their sums are equal: the items go into one
// order-free sum and the files' hashes into another, so a tree of any size is proved in flat memory and
// in whatever order its items come, and what a tree names can be proved apart from what its files hold.
// The permission bits go into a sum of their own, so that a copy on a drive that cannot keep them (FAT,
// exFAT, many shares) is proved by everything else it holds. Only a digest
// that lists its items (kept by path relative to its top, the top itself under the empty path) can name the
// first difference; it is taken when a sum already told that there is one.
class CopyDigest {
public:
    enum class Detail { Sum, Items };
    // Called with the bytes hashed so far, from whichever thread hashed them, one call at a time.
    using Hashed = std::function<void(qint64 bytes)>;

    explicit CopyDigest(Detail detail = Detail::Sum);

    // Adds an item; the hash of a regular file comes with addFileHash, in any order.
    void add(const QByteArray& relativePath, const ItemDigest& item);
    // Adds the SHA-256 of the bytes of the regular file at `relativePath`.
    void addFileHash(const QByteArray& relativePath, const QByteArray& hash);
    // Adds `item` of a walk and counts it, when a copy on `drive` holds it; a regular file's hash comes
    // with addFileHash.
    void add(const WalkItem& item, const DestinationDrive& drive = {});

    // Reads every file below `folder` (several at once, as the walk finds them) and hashes it, taking
    // what a copy on `drive` holds; reports to `hashed` at most once per 8 MiB. Throws CancellationError
    // when stopped, Error when an item cannot be read.
    static CopyDigest ofTree(const QString& folder, std::stop_token stop, const DirectoryOpener& opener = {},
        const Hashed& hashed = {}, Detail detail = Detail::Sum, const DestinationDrive& drive = {});

    // Every item below `folder` and the folder itself, with their kinds, permission bits, link texts
    // and the sizes of files, without reading a file: a digest that lists its items, with no file's
    // hash. Throws CancellationError when stopped, Error when an item cannot be read.
    static CopyDigest listingOf(
        const QString& folder, std::stop_token stop, const DirectoryOpener& opener = {});

    // Whether `other` holds the same tree; its permission bits only when `withModes`.
    bool sameAs(const CopyDigest& other, bool withModes = true) const
    {
        return sameItemsAs(other, withModes) && m_hashes == other.m_hashes;
    }

    // Whether `other` names the same items, of the same kinds, with the same link texts (and permission
    // bits when `withModes`), whatever its files hold.
    bool sameItemsAs(const CopyDigest& other, bool withModes = true) const
    {
        return m_shape == other.m_shape && (!withModes || m_modes == other.m_modes);
    }

    // The first way in which `copy` differs from this tree, in the order of their paths, worded for the
    // user ("src/main.cpp differs from the original"); nothing when they hold the same. Both must list
    // their items.
    std::optional<QString> differenceFrom(const CopyDigest& copy, bool withModes = true) const;

    // Every item by its path, with a file's hash as its content, in a digest that lists its items.
    const QHash<QByteArray, ItemDigest>& items() const { return m_items; }

    // The names of the tree that share one file (hard links), in groups of two or more, each group and
    // the groups in the order of their paths; only in a digest that lists its items, of the items added
    // from a walk.
    QList<QList<QByteArray>> sharedFiles() const;

    // What the items added from a walk count up to.
    const FolderMeasure& measure() const { return m_measure; }

private:
    DigestSum m_shape; // every item's path, kind and link text
    DigestSum m_hashes; // every file's path and hash
    DigestSum m_modes;
    bool m_listed;
    QHash<QByteArray, ItemDigest> m_items;
    // The names met of each file with more than one, by its device and number.
    QHash<QPair<quint64, quint64>, QList<QByteArray>> m_names;
    FolderMeasure m_measure;
};

} // namespace vellumtide
