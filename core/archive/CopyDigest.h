#pragma once

#include "archive/FolderMeasure.h"
#include "archive/FolderWalk.h"
#include "scan/DirectoryReader.h"

#include <QByteArray>
#include <QHash>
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

    // Kind and mode of `item`, and the text of a link; a file's hash is the caller's to add.
    static ItemDigest of(const WalkItem& item);

    bool operator==(const ItemDigest&) const = default;
};

// The digest of a whole tree, by path relative to its top (the top itself under the empty path). Two
// trees hold the same when their digests are equal.
class CopyDigest {
public:
    // Called with the bytes hashed so far, from whichever thread hashed them, one call at a time.
    using Hashed = std::function<void(qint64 bytes)>;

    void add(const QByteArray& relativePath, ItemDigest item);
    // Gives the regular file at `relativePath`, added without content, the SHA-256 of its bytes.
    void setFileHash(const QByteArray& relativePath, const QByteArray& hash);
    // Adds `item` of a walk, with the SHA-256 of its bytes when it is a regular file, and counts it.
    void add(const WalkItem& item, const QByteArray& fileHash = {});

    // Reads every file below `folder` (several at once) and hashes it; reports to `hashed` at most
    // once per 8 MiB. Throws CancellationError when stopped, Error when an item cannot be read.
    static CopyDigest ofTree(const QString& folder, std::stop_token stop, const DirectoryOpener& opener = {},
        const Hashed& hashed = {});

    // The first way in which `copy` differs from this tree, in the order of their paths, worded for the
    // user ("src/main.cpp differs from the original"); nothing when they hold the same.
    std::optional<QString> differenceFrom(const CopyDigest& copy) const;

    // What the items added from a walk count up to.
    const FolderMeasure& measure() const { return m_measure; }
    qsizetype size() const { return m_items.size(); }

private:
    QHash<QByteArray, ItemDigest> m_items;
    FolderMeasure m_measure;
};

} // namespace vellumtide
