/*
 * Takes the permissions and link texts of a folder tree, stores them as NUL-separated fields
 * closed by a count and a digest, reads them back under strict checks and applies them to a
 * restored copy. On the way out, ofTree() or ofCopy() fills the list and write() stores what
 * encode() gives; on the way back, read() passes the file to decode(), and putBack() sets links,
 * then permissions, and compares. The entries sit in a map ordered by path bytes, so equal lists
 * encode to equal bytes and two lists can be compared in one pass.
 */
#include "archive/KeptModes.h"

#include "archive/CopyDigest.h"
#include "archive/FolderWalk.h"
#include "archive/Sha256.h"
#include "base/CancellationError.h"
#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/Error.h"
#include "base/StoredFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide {

namespace {

// decode() compares these bytes exactly, the final newline included, and mostBytes() counts their
// length; a change here makes lists already stored unreadable.
const QByteArray kKeptModesHeader = QByteArrayLiteral("mossgate-dadov kept-modes 1\n");
constexpr qsizetype kKeptDigestHex = 64;
// The nine read, write and execute bits plus set-user-ID, set-group-ID and sticky: 4095 in
// decimal, the largest mode decode() accepts.
constexpr int kKeptModeBits = 07777;
// What one entry can take at most: its kind and mode, a path and a link's text of PATH_MAX each, and
// their NULs; and what a list that no record bounds may take, far more than any project's.
constexpr qint64 kMostKeptEntryBytes = 8 + 2 * 4096 + 3;
// The product is computed as int before it is widened; 2^28 still fits, but eight times as much
// would overflow.
constexpr qint64 kMostUnboundKeptBytes = 256 * 1024 * 1024;

const QString kKeptTooLarge = QStringLiteral("it is larger than the list the archive wrote, so not the list");

// The decoded text is for messages only. A name that is not valid text may not survive the
// decoding, so files are opened by the original bytes.
QString keptShown(const QByteArray& path)
{
    return path.isEmpty() ? QStringLiteral("The folder itself") : QFile::decodeName(path);
}

// "a/b/c" gives "a/b", while "a" gives the empty path, which stands for the folder itself.
QByteArray keptParentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : path.left(slash);
}

// Without a slash lastIndexOf() gives -1, so mid(0) returns the whole path.
QByteArray keptNameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Only a relative path of plain names stays inside the folder it is taken in.
bool keptStaysInside(const QByteArray& path)
{
    if (path.isEmpty()) return true;
    if (path.startsWith('/')) return false;
    // "a//b" and "a/" each split into an empty part and are refused; "a/..b" passes, as only a
    // whole part of ".." counts.
    const QList<QByteArray> parts = path.split('/');
    return std::none_of(parts.cbegin(), parts.cend(),
        [](const QByteArray& part) { return part.isEmpty() || part == "." || part == ".."; });
}

[[noreturn]] void keptDamaged(const QString& why)
{
    throw Error(QStringLiteral("the list of permissions and links is damaged: ") + why);
}

// The folders of one copy, opened by their paths below it one name at a time, never following a link,
// so that no entry of a list reaches outside the copy. The last one opened is kept, as a list names
// the items of one folder together.
class KeptFolders {
public:
    explicit KeptFolders(const QString& root)
        : m_root(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
        if (!m_root.isOpen())
            throw Error(QStringLiteral("Cannot open the restored copy %1: %2").arg(root, errnoText(errno)));
    }

    // The descriptor returned still belongs to this object and holds only until the next call with
    // another path, so callers use it at once and never close it.
    int at(const QByteArray& path)
    {
        if (path.isEmpty()) return m_root.get();
        if (m_last.isOpen() && m_lastPath == path) return m_last.get();
        Descriptor folder;
        for (const QByteArray& part : path.split('/')) {
            // O_NOFOLLOW guards only the last name of a path. Opening "a/b" as "a" below the root
            // and then "b" below "a" makes it apply to both.
            Descriptor next(::openat(folder.isOpen() ? folder.get() : m_root.get(), part.constData(),
                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.isOpen())
                throw Error(QStringLiteral("Cannot open %1 in the restored copy: %2")
                                .arg(keptShown(path), errnoText(errno)));
            folder = std::move(next);
        }
        // The remembered pair changes only once the whole path is open; a failure halfway throws
        // and leaves the former folder and its path matching.
        m_last = std::move(folder);
        m_lastPath = path;
        return m_last.get();
    }

private:
    Descriptor m_root;
    Descriptor m_last;
    QByteArray m_lastPath;
};

// A link that is there already (a drive that kept links but not permissions) counts when its text is
// the list's.
void keptMakeLink(KeptFolders& folders, const QByteArray& path, const QByteArray& text)
{
    const int parent = folders.at(keptParentOf(path));
    const QByteArray name = keptNameOf(path);
    if (::symlinkat(text.constData(), parent, name.constData()) == 0) return;
    // Saved now because readlinkat() below may overwrite errno, and the message should give the
    // reason symlinkat() failed.
    const int code = errno;
    if (code == EEXIST) {
        // One byte more than the text, since readlinkat() cuts without notice: for "abc", a stored
        // "abcd" returns 4 and is told apart, where a buffer of 3 would have matched. An item that
        // is no link returns -1 and ends in the error.
        QByteArray read(text.size() + 1, Qt::Uninitialized);
        if (::readlinkat(parent, name.constData(), read.data(), size_t(read.size())) == text.size()
            && read.left(text.size()) == text)
            return;
    }
    throw Error(QStringLiteral("Cannot make the link %1 in the restored copy: %2")
                    .arg(keptShown(path), errnoText(code)));
}

void keptSetMode(KeptFolders& folders, const QByteArray& path, const KeptModes::Entry& entry)
{
    const auto cannot = [&path](int code) {
        return Error(QStringLiteral("Cannot set the permissions of %1 in the restored copy: %2")
                         .arg(keptShown(path), errnoText(code)));
    };
    if (path.isEmpty()) {
        // The folder itself has no parent within the copy to name it from, so its mode is set
        // through the root descriptor.
        if (::fchmod(folders.at({}), mode_t(entry.mode)) != 0) throw cannot(errno);
        return;
    }
    const int parent = folders.at(keptParentOf(path));
    const QByteArray name = keptNameOf(path);
    struct stat info { };
    if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) throw cannot(errno);
    // The item was just seen not to be a link, in a hidden copy only its owner can reach.
    if (KeptModes::kindOf(info.st_mode) != entry.kind)
        throw Error(keptShown(path) + QStringLiteral(" is another kind of item than the list says"));
    // With flags 0 this call would follow a link, so the kind check has to come before it.
    // putBack() never passes the entry of a link here.
    if (::fchmodat(parent, name.constData(), mode_t(entry.mode), 0) != 0) throw cannot(errno);
}

// "a/b" gives 1, "a" gives 0 and the folder itself -1, which puts it after even its direct
// subfolders when putBack() sorts by falling depth.
qsizetype keptDepth(const QByteArray& path)
{
    return path.isEmpty() ? -1 : path.count('/');
}

} // namespace

// These letters go into the stored list and decode() checks them against its own "dflp", so a new
// kind has to be added in both places.
char KeptModes::kindOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return 'd';
    case S_IFREG:
        return 'f';
    case S_IFLNK:
        return 'l';
    case S_IFIFO:
        return 'p';
    default:
        return 0;
    }
}

QString KeptModes::pathFor(const QString& copy)
{
    QString folder = copy;
    // With its slash kept, "/x/copy/" would put the list inside the copy as "/x/copy/.kept-modes".
    // The size check leaves "/" itself whole.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder + QLatin1String(suffix);
}

KeptModes KeptModes::ofTree(const QString& folder, std::stop_token stop, const DirectoryOpener& opener)
{
    return of(CopyDigest::listingOf(folder, stop, opener));
}

KeptModes KeptModes::of(const CopyDigest& listed)
{
    KeptModes list;
    for (auto item = listed.items().cbegin(); item != listed.items().cend(); ++item) {
        if (item->kind == '?') continue; // a socket, which no copy holds
        const bool link = item->kind == 'l';
        // Other kinds get an empty text, because decode() refuses an entry that has a text without
        // being a link.
        list.m_entries.insert(
            item.key(), Entry { item->kind, item->mode, link ? item->content : QByteArray() });
    }
    return list;
}

KeptModes KeptModes::ofCopy(const QString& folder, const CopyDigest& copied, const DestinationDrive& drive,
    std::stop_token stop, const DirectoryOpener& opener)
{
    KeptModes list = ofTree(folder, stop, opener);
    CopyDigest listed;
    // Links are left out of the comparison where the drive keeps none, since the copy lacks them;
    // the list returned still holds them. No size is given, as the list knows none.
    for (auto entry = list.m_entries.cbegin(); entry != list.m_entries.cend(); ++entry)
        if (drive.keepsLinks || entry->kind != 'l')
            listed.add(entry.key(), ItemDigest { entry->kind, entry->mode, entry->linkText, {} });
    if (!listed.sameItemsAs(copied))
        throw Error(QStringLiteral("The original changed while it was being copied: its items, their "
                                   "permissions or its links are no longer those of the copy"));
    return list;
}

QByteArray KeptModes::encode() const
{
    QByteArray bytes = kKeptModesHeader;
    // A file "a/b" of mode 0644 becomes "f 644", NUL, "a/b", NUL, NUL. The parentheses matter:
    // without them the kind and the space, both chars, would be added as numbers.
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry)
        bytes += entry->kind + (' ' + QByteArray::number(entry->mode, 8)) + '\0' + entry.key() + '\0'
            + entry->linkText + '\0';
    Sha256 sha;
    sha.add(bytes.constData(), size_t(bytes.size()));
    return bytes + "end " + QByteArray::number(m_entries.size()) + ' ' + sha.result().toHex() + '\n';
}

// A record of 10 items without a size allows 28 bytes of header, 10 * 8203 for the entries and 90
// for the closing line, 82148 in all. The 20 in the sum leaves room for any count a qint64 can
// hold.
qint64 KeptModes::mostBytes(const std::optional<KeptBeside::List>& bound)
{
    if (!bound) return kMostUnboundKeptBytes;
    if (bound->bytes) return *bound->bytes;
    return kKeptModesHeader.size() + bound->items * kMostKeptEntryBytes + 4 + 20 + 1 + kKeptDigestHex + 1;
}

KeptModes KeptModes::decode(const QByteArray& bytes, const std::optional<KeptBeside::List>& bound)
{
    // Size and recorded digest are checked first, so that bytes of the wrong list are never split
    // into fields.
    if (bytes.size() > mostBytes(bound)) throw Error(kKeptTooLarge);
    if (bound) {
        Sha256 sha;
        sha.add(bytes.constData(), size_t(bytes.size()));
        if (sha.result().toHex() != bound->sha256)
            throw Error(QStringLiteral("it is not the list the archive's record names: it was changed or "
                                       "replaced after the archive was made"));
    }
    if (!bytes.startsWith(kKeptModesHeader)) keptDamaged(QStringLiteral("it does not begin as one"));
    // Every field ends with a NUL, the closing line holds none.
    const qsizetype closing = std::max(kKeptModesHeader.size(), bytes.lastIndexOf('\0') + 1);
    // A list cut off right after a NUL leaves one empty part here instead of three. The last part
    // is 65 bytes long, the digest and its newline.
    const QList<QByteArray> end = bytes.mid(closing).split(' ');
    bool counted = false;
    const qsizetype count = end.size() == 3 ? end[1].toLongLong(&counted) : 0;
    if (end.size() != 3 || end[0] != "end" || !counted || end[2].size() != kKeptDigestHex + 1
        || !end[2].endsWith('\n'))
        keptDamaged(QStringLiteral("its closing line is missing"));
    // Hashes what encode() hashed for the closing line: the header and all fields, but not the
    // closing line itself.
    Sha256 sha;
    sha.add(bytes.constData(), size_t(closing));
    if (sha.result().toHex() != end[2].chopped(1))
        keptDamaged(QStringLiteral("it does not hold what was written"));
    QList<QByteArray> fields
        = bytes.mid(kKeptModesHeader.size(), closing - kKeptModesHeader.size()).split('\0');
    // Splitting gives one part more than there are NULs, even for a list without entries, so there
    // is always one to remove.
    fields.removeLast(); // after the last NUL
    if (fields.size() % 3 != 0 || fields.size() / 3 != count)
        keptDamaged(QStringLiteral("it does not hold as many items as it says"));
    KeptModes list;
    for (qsizetype i = 0; i < fields.size(); i += 3) {
        const QByteArray& head = fields[i];
        const QByteArray& path = fields[i + 1];
        const QByteArray& text = fields[i + 2];
        bool ok = false;
        // "f 644" gives 420, its digits read as octal; "f 8" or a head without a mode leaves `ok`
        // false and is refused below.
        const int mode = head.size() > 2 && head[1] == ' ' ? head.mid(2).toInt(&ok, 8) : 0;
        const char kind = head.isEmpty() ? 0 : head[0];
        const bool link = kind == 'l';
        // The comparison `link == text.isEmpty()` refuses both a link without a text and any other
        // kind with one.
        if (!ok || mode < 0 || mode > kKeptModeBits || !QByteArray("dflp").contains(kind)
            || link == text.isEmpty() || (link && mode != 0))
            keptDamaged(QStringLiteral("an item of it cannot be read"));
        if (!keptStaysInside(path))
            keptDamaged(QStringLiteral("it names %1, which is not inside the folder").arg(keptShown(path)));
        // insert() would silently replace the earlier entry, leaving fewer items than the closing
        // line counts.
        if (list.m_entries.contains(path))
            keptDamaged(QStringLiteral("it names %1 twice").arg(keptShown(path)));
        list.m_entries.insert(path, Entry { kind, mode, text });
    }
    // Each item must lie in a folder the list names, so that putting it back never passes through a link.
    for (auto entry = list.m_entries.cbegin(); entry != list.m_entries.cend(); ++entry) {
        // The folder itself stands as its own parent, so it too must be of kind 'd'. For "a/b" the
        // loop asks for "a", and for "a" it asks for the folder itself, whatever order the entries
        // were stored in.
        const auto parent
            = entry.key().isEmpty() ? entry : list.m_entries.constFind(keptParentOf(entry.key()));
        if (parent == list.m_entries.cend() || parent->kind != 'd')
            keptDamaged(
                QStringLiteral("it names %1 outside the folders it lists").arg(keptShown(entry.key())));
    }
    // Any entry has already led the loop above to the folder itself, so what still fails here is a
    // list with no entries.
    if (!list.m_entries.contains(QByteArray())) keptDamaged(QStringLiteral("it does not name the folder"));
    if (bound && (list.size() != bound->items || list.links() != bound->links))
        throw Error(QStringLiteral("it does not hold the items and links the archive's record counts"));
    return list;
}

void KeptModes::write(const QString& path) const
{
    const QByteArray bytes = encode();
    const auto cannot = [&path](int code) {
        return Error(QStringLiteral("Cannot write the list of permissions and links at %1: %2")
                         .arg(path, errnoText(code)));
    };
    // O_EXCL makes the call fail when anything has this name, even a dangling link, so an existing
    // list is never overwritten.
    Descriptor file(::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen()) throw cannot(errno);
    if (const int code = StoredFile::writeAndClose(file.release(), bytes)) throw cannot(code);
    // Read without a bound, so the general limit of 256 MiB applies, and a list that decode()
    // would refuse fails now rather than at a restore.
    if (read(path) != *this)
        throw Error(QStringLiteral("The list of permissions and links at %1 does not read back as written")
                        .arg(path));
}

KeptModes KeptModes::read(const QString& path, const std::optional<KeptBeside::List>& bound)
{
    const auto cannot = [&path](const QString& why) {
        return Error(
            QStringLiteral("Cannot read the list of permissions and links at %1: %2").arg(path, why));
    };
    // Opening a FIFO without O_NONBLOCK would wait for a writer that never comes.
    const Descriptor file(::open(
        QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // ELOOP is what O_NOFOLLOW yields for a link in the file's place, so it is reported as a wrong
    // kind of file.
    if (!file.isOpen())
        throw cannot(
            errno == ELOOP ? QStringLiteral("it is not a regular file, so not the list") : errnoText(errno));
    struct stat info { };
    // Asks the open descriptor, not the path, so that the file checked is the one read.
    if (::fstat(file.get(), &info) != 0) throw cannot(errnoText(errno));
    if (!S_ISREG(info.st_mode)) throw cannot(QStringLiteral("it is not a regular file, so not the list"));
    // A file larger than the list could be is not read at all, and one that grows meanwhile only as far
    // as tells that it is too large.
    const qint64 most = mostBytes(bound);
    if (info.st_size > most) throw cannot(kKeptTooLarge);
    QByteArray bytes;
    if (const int code = StoredFile::readAll(file.get(), bytes, most + 1)) throw cannot(errnoText(code));
    try {
        return decode(bytes, bound);
    } catch (const Error& e) {
        throw cannot(e.message());
    }
}

// The digest here covers the whole stored form, closing line included, and so differs from the one
// inside the list. It describes the file write() made as long as the entries are unchanged.
KeptBeside::List KeptModes::identity() const
{
    const QByteArray bytes = encode();
    Sha256 sha;
    sha.add(bytes.constData(), size_t(bytes.size()));
    return { sha.result().toHex(), size(), links(), bytes.size() };
}

void KeptModes::putBack(const QString& folder, const DestinationDrive& drive, std::stop_token stop) const
{
    KeptFolders folders(folder);
    // Links come before permissions: a folder restored to a mode such as 0555 could refuse its
    // owner a new link.
    if (drive.keepsLinks)
        for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry)
            if (entry->kind == 'l') keptMakeLink(folders, entry.key(), entry->linkText);
    if (drive.keepsModes) {
        // Folders come last and the deepest first, so that none is closed before what it holds is set.
        QList<QByteArray> inner;
        for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry) {
            if (entry->kind == 'd')
                inner.append(entry.key());
            else if (entry->kind != 'l')
                keptSetMode(folders, entry.key(), *entry);
        }
        std::stable_sort(inner.begin(), inner.end(),
            [](const QByteArray& a, const QByteArray& b) { return keptDepth(a) > keptDepth(b); });
        for (const QByteArray& path : inner)
            keptSetMode(folders, path, m_entries.value(path));
    }
    // The first look at `stop`: links and permissions are all set by now, and a stop only spares
    // reading the folder back.
    if (stop.stop_requested()) throw CancellationError();
    if (const std::optional<QString> difference = differenceFrom(ofTree(folder, stop), drive))
        throw Error(*difference);
}

// Walks both maps in step, the smaller key being the one the other side lacks: with "a", "b", "c"
// expected and "a", "c" found, "b" is smaller than "c" and is reported missing.
std::optional<QString> KeptModes::differenceFrom(const KeptModes& folder, const DestinationDrive& drive) const
{
    auto expected = m_entries.cbegin();
    auto found = folder.m_entries.cbegin();
    for (;;) {
        // Only expected links are passed over; a link found on such a drive is still reported as
        // not in the list.
        while (!drive.keepsLinks && expected != m_entries.cend() && expected->kind == 'l')
            ++expected;
        const bool expectedEnds = expected == m_entries.cend();
        const bool foundEnds = found == folder.m_entries.cend();
        if (expectedEnds && foundEnds) return std::nullopt;
        if (foundEnds || (!expectedEnds && expected.key() < found.key()))
            return keptShown(expected.key()) + QStringLiteral(" is missing from the restored copy");
        if (expectedEnds || found.key() < expected.key())
            return keptShown(found.key()) + QStringLiteral(" is in the restored copy but not in the list");
        if (expected->kind != found->kind)
            return keptShown(found.key()) + QStringLiteral(" is another kind of item than the list says");
        if (expected->linkText != found->linkText)
            return keptShown(found.key()) + QStringLiteral(" points elsewhere than the list says");
        if (drive.keepsModes && expected->mode != found->mode)
            return keptShown(found.key()) + QStringLiteral(" has other permissions than the list says");
        ++expected;
        ++found;
    }
}

qint64 KeptModes::links() const
{
    return std::count_if(
        m_entries.cbegin(), m_entries.cend(), [](const Entry& entry) { return entry.kind == 'l'; });
}

} // namespace vellumtide
