#pragma once

#include "archive/CopyDigest.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace vellumtide {

class KeptModes;

// What a comparison with a proof takes into account besides names, kinds, link texts and the sizes both
// sides know.
struct ProofComparison {
    bool links = true; // only where the restore's drive holds them
    bool content = true; // the files' hashes; a listing read before the copy has none
    bool modes = true; // not of a copy made without them
};

// What an archive proved of its copy, item by item: each item's kind, its permission bits (none for a
// link) and its content (the SHA-256 of a regular file, the text of a link). The archive's record keeps
// it, where nobody who can write to the copy's drive or server can reach it, so that a restore gives
// back only what was archived: whatever it read back is held against it first.
class ArchiveProof {
public:
    ArchiveProof() = default;

    // The items of `read`, a digest that lists them (CopyDigest::Detail::Items), with the permissions
    // and the links of `list`, where given: a list stands for what the copy's drive could not keep.
    static ArchiveProof of(const CopyDigest& read, const KeptModes* list = nullptr);

    // The stored form: the line "mossgate-dadov proof 3", then for every item, in the order of their
    // paths, "<kind> <octal mode>" (and " <size>" for a file, then " <n>" for one of the n-th group of
    // names that share one file), its path and its content (a file's hash in hex, a link's text), each
    // ended by a NUL; compressed. decode() also reads the forms stored before groups were kept
    // ("mossgate-dadov proof 2") and before sizes were ("mossgate-dadov proof 1", no sizes), and gives
    // nothing for anything else.
    QByteArray encode() const;
    static std::optional<ArchiveProof> decode(const QByteArray& stored);

    using Compared = ProofComparison;

    // The first way in which `found` (what a restore read of the archive) differs from what was
    // proved, naming the item; nothing when it holds the same.
    std::optional<QString> differenceFrom(const ArchiveProof& found, Compared compared = {}) const;

    // Every item with the permissions and link text it was archived with, as a restore gives them.
    KeptModes modes() const;

    const QMap<QByteArray, ItemDigest>& items() const { return m_items; }
    // The names that shared one file when the archive was made (CopyDigest::sharedFiles); none in a
    // proof stored before they were kept.
    const QList<QList<QByteArray>>& sharedFiles() const { return m_sharedFiles; }

    bool operator==(const ArchiveProof&) const = default;

private:
    QMap<QByteArray, ItemDigest> m_items; // by path below the folder; the folder itself under ""
    QList<QList<QByteArray>> m_sharedFiles;
};

} // namespace vellumtide
