/*
 * Builds, stores and compares the itemised proof of an archive. A proof is made from a digest that
 * was read, optionally completed from a KeptModes list, and encoded as compressed NUL-separated
 * fields; decoding checks every field and gives up on the first that does not fit. Comparison
 * walks two proofs side by side and relies on QMap keeping the paths sorted. The same order makes
 * the encoded items come out by path.
 */
#include "archive/ArchiveProof.h"

#include "archive/KeptModes.h"

#include <QFile>
#include <QHash>

#include <algorithm>

namespace vellumtide {

namespace {

// A proof stored before sizes were kept has the first header, its files' sizes not known; one stored
// before the names that share one file were kept has the second.
const QByteArray kProofHeaderWithoutSizes = QByteArrayLiteral("mossgate-dadov proof 1\n");
const QByteArray kProofHeaderWithoutGroups = QByteArrayLiteral("mossgate-dadov proof 2\n");
// The three headers must stay equally long: decode cuts this one's length off whichever of them it
// found.
const QByteArray kProofHeader = QByteArrayLiteral("mossgate-dadov proof 3\n");
constexpr qsizetype kProofHashBytes = 32;

QString proofShown(const QByteArray& path)
{
    return path.isEmpty() ? QStringLiteral("The folder itself") : QFile::decodeName(path);
}

// Pads to four octal digits, so 0644 is shown as "0644" and 02775 as "2775".
QString proofMode(int mode)
{
    return QString::number(mode, 8).rightJustified(4, u'0');
}

// The first difference of one item both sides hold.
std::optional<QString> proofItemDifference(const QByteArray& path, const ItemDigest& proved,
    const ItemDigest& found, const ArchiveProof::Compared& compared)
{
    // Kinds go first because the meaning of `content` depends on them: a hash for a file, a text
    // for a link.
    if (proved.kind != found.kind)
        return proofShown(path) + QStringLiteral(" is another kind of item than was archived");
    // Link texts are compared even when compared.content is off, as they need no file to be read.
    if (proved.kind == 'l' && proved.content != found.content)
        return proofShown(path)
            + QStringLiteral(" points elsewhere than when it was archived (to %1)")
                  .arg(QFile::decodeName(found.content));
    // A size tells a changed file before a byte of it is read.
    if (proved.size && found.size && *proved.size != *found.size)
        return proofShown(path)
            + QStringLiteral(
                " holds other content than was archived (%1 bytes, where %2 bytes were archived)")
                  .arg(*found.size)
                  .arg(*proved.size);
    if (compared.content && proved.content != found.content)
        return proofShown(path) + QStringLiteral(" holds other content than was archived");
    if (compared.modes && proved.mode != found.mode)
        return proofShown(path)
            + QStringLiteral(" has other permissions than were archived (%1, where %2 were archived)")
                  .arg(proofMode(found.mode), proofMode(proved.mode));
    return std::nullopt;
}

} // namespace

ArchiveProof ArchiveProof::of(const CopyDigest& read, const KeptModes* list)
{
    ArchiveProof proof;
    for (auto item = read.items().cbegin(); item != read.items().cend(); ++item)
        proof.m_items.insert(item.key(), *item);
    proof.m_sharedFiles = read.sharedFiles();
    if (!list) return proof;
    // The list holds what the drive could not: every item's permissions, and the links it left out.
    for (auto entry = list->entries().cbegin(); entry != list->entries().cend(); ++entry) {
        const auto item = proof.m_items.find(entry.key());
        // Only a link may be added from the list. Another listed item that the digest lacks stays
        // absent, so the proof does not claim something that was not read.
        if (item == proof.m_items.end()) {
            if (entry->kind == 'l')
                proof.m_items.insert(entry.key(), ItemDigest { 'l', 0, entry->linkText, {} });
        } else if (item->kind == entry->kind && entry->kind != 'l') {
            // The list's permissions replace those read only where both sides agree on the kind;
            // on a mismatch the item stays as read.
            item->mode = entry->mode;
        }
    }
    return proof;
}

QByteArray ArchiveProof::encode() const
{
    QHash<QByteArray, qsizetype> groupOf;
    // Groups count from 1, so the 0 that groupOf.value() gives for an unlisted name means no
    // group.
    for (qsizetype group = 0; group < m_sharedFiles.size(); ++group)
        for (const QByteArray& name : m_sharedFiles[group])
            groupOf.insert(name, group + 1);
    QByteArray bytes = kProofHeader;
    for (auto item = m_items.cbegin(); item != m_items.cend(); ++item) {
        const qsizetype group = groupOf.value(item.key());
        // A 12-byte file in the first group starts "f 644 12 1", a folder "d 755". The parentheses
        // around the mode matter: without them the kind and the space, both chars, would be added
        // as numbers. NUL can separate the fields because no path or link text contains one.
        bytes += item->kind + (' ' + QByteArray::number(item->mode, 8))
            + (item->size ? ' ' + QByteArray::number(*item->size) : QByteArray())
            + (group > 0 ? ' ' + QByteArray::number(group) : QByteArray()) + '\0' + item.key() + '\0'
            + (item->kind == 'f' ? item->content.toHex() : item->content) + '\0';
    }
    return qCompress(bytes, 9);
}

std::optional<ArchiveProof> ArchiveProof::decode(const QByteArray& stored)
{
    // Data that does not decompress gives an empty array, which fails the header test below.
    const QByteArray bytes = qUncompress(stored);
    const bool grouped = bytes.startsWith(kProofHeader);
    const bool sized = grouped || bytes.startsWith(kProofHeaderWithoutGroups);
    if ((!sized && !bytes.startsWith(kProofHeaderWithoutSizes)) || !bytes.endsWith('\0')) return std::nullopt;
    QList<QByteArray> fields = bytes.mid(kProofHeader.size()).split('\0');
    // The closing NUL makes split() return one empty field too many, which would upset the count
    // by threes.
    fields.removeLast(); // after the last NUL
    if (fields.size() % 3 != 0) return std::nullopt;
    ArchiveProof proof;
    QMap<qint64, QList<QByteArray>> groups;
    for (qsizetype i = 0; i < fields.size(); i += 3) {
        // "<kind> <octal mode>", a file's size where sizes are kept, and its group where it has one.
        const QList<QByteArray> head = fields[i].split(' ');
        const char kind = head[0].size() == 1 ? head[0][0] : 0;
        const bool hasSize = sized && kind == 'f';
        const bool hasGroup = grouped && kind == 'f' && head.size() == 4;
        // Fixes how many parts the head has before any is indexed: "d 755" has 2, "f 644 12" 3 and
        // "f 644 12 1" 4. Each later parse runs only while `ok` holds.
        bool ok = head.size() == (hasSize ? 3 : 2) + (hasGroup ? 1 : 0);
        const int mode = ok ? head[1].toInt(&ok, 8) : 0;
        std::optional<qint64> size;
        if (ok && hasSize) size = head[2].toLongLong(&ok);
        const qint64 group = ok && hasGroup ? head[3].toLongLong(&ok) : 0;
        QByteArray content = fields[i + 2];
        if (kind == 'f') content = QByteArray::fromHex(content);
        // fromHex() skips characters that are not hex digits, so the decoded length is what shows
        // a damaged hash. A link needs a text and mode 0; folders and the remaining kind carry no
        // content.
        const bool fits = kind == 'f' ? content.size() == kProofHashBytes && size.value_or(0) >= 0
            : kind == 'l'             ? !content.isEmpty() && mode == 0
                                      : content.isEmpty();
        // A path that appears twice is refused, since the map would otherwise silently keep only
        // the later item.
        if (!ok || mode < 0 || mode > 07777 || !QByteArray("dflp").contains(kind) || !fits || group < 0
            || (hasGroup && group == 0) || proof.m_items.contains(fields[i + 1]))
            return std::nullopt;
        proof.m_items.insert(fields[i + 1], ItemDigest { kind, mode, content, size });
        if (group > 0) groups[group].append(fields[i + 1]);
    }
    // Each group holds two names or more, in the order of their paths as the items came.
    for (const QList<QByteArray>& names : std::as_const(groups)) {
        if (names.size() < 2) return std::nullopt;
        proof.m_sharedFiles.append(names);
    }
    // Sorting by names makes the result independent of the numbers the groups were stored under.
    std::sort(proof.m_sharedFiles.begin(), proof.m_sharedFiles.end());
    return proof;
}

// Walks both sorted maps in step, like a merge. With a and c proved and a, b and c found, a
// matches, then b sorts before c and is reported as not archived. Shared-file groups are not
// compared.
std::optional<QString> ArchiveProof::differenceFrom(const ArchiveProof& found, Compared compared) const
{
    // Skips links on both sides when they are not compared, so a link held by one side alone is no
    // difference.
    const auto skipped = [&compared](const auto& item, const auto& end) {
        return item != end && !compared.links && item->kind == 'l';
    };
    auto proved = m_items.cbegin();
    auto seen = found.m_items.cbegin();
    for (;;) {
        while (skipped(proved, m_items.cend()))
            ++proved;
        while (skipped(seen, found.m_items.cend()))
            ++seen;
        const bool provedEnds = proved == m_items.cend();
        const bool seenEnds = seen == found.m_items.cend();
        if (provedEnds && seenEnds) return std::nullopt;
        // The end tests come before the keys are compared, so neither iterator is read past its
        // end.
        if (seenEnds || (!provedEnds && proved.key() < seen.key()))
            return proofShown(proved.key()) + QStringLiteral(" was archived but is missing from the archive");
        if (provedEnds || seen.key() < proved.key())
            return proofShown(seen.key()) + QStringLiteral(" is in the archive but was not archived");
        if (const std::optional<QString> difference
            = proofItemDifference(seen.key(), *proved, *seen, compared))
            return difference;
        ++proved;
        ++seen;
    }
}

// A file's hash is dropped here; only a link's content passes on, as its text.
KeptModes ArchiveProof::modes() const
{
    QMap<QByteArray, KeptModes::Entry> entries;
    for (auto item = m_items.cbegin(); item != m_items.cend(); ++item)
        entries.insert(item.key(),
            KeptModes::Entry { item->kind, item->mode, item->kind == 'l' ? item->content : QByteArray() });
    return KeptModes(std::move(entries));
}

} // namespace vellumtide
