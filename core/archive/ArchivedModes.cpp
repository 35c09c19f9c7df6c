#include "archive/ArchivedModes.h"

#include "archive/RepositoryCommands.h"
#include "base/Error.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <utility>

namespace vellumtide {

namespace {

constexpr int kSetIdBits = 06000;
constexpr int kStickyBit = 01000;
constexpr int kOwnerModeBits = 0700;

// Each special bit of the items of `modes` that `named` picks, with its item and its mode ("the setgid
// bit of shared (2775)"), in the list's order.
QStringList bitsIn(const KeptModes& modes, const std::function<bool(const KeptModes::Entry&, int bit)>& named)
{
    static const std::pair<int, const char*> bits[]
        = { { 04000, "setuid" }, { 02000, "setgid" }, { kStickyBit, "sticky" } };
    QStringList found;
    for (auto entry = modes.entries().cbegin(); entry != modes.entries().cend(); ++entry) {
        if (entry->kind == 'l') continue;
        const QString item
            = entry.key().isEmpty() ? QStringLiteral("the folder itself") : QFile::decodeName(entry.key());
        const QString mode = QString::number(entry->mode, 8).rightJustified(4, u'0');
        for (const auto& [bit, name] : bits)
            if ((entry->mode & bit) && named(*entry, bit))
                found.append(QStringLiteral("the %1 bit of %2 (%3)").arg(QLatin1String(name), item, mode));
    }
    return found;
}

bool stickyFolder(const KeptModes::Entry& entry, int bit)
{
    return bit == kStickyBit && entry.kind == 'd';
}

// A drive that keeps no permissions shows every item with one mode (777 on exFAT, what the mount says
// on FAT); a project's own items never all share one.
bool showsOneMode(const KeptModes& shown)
{
    const auto& entries = shown.entries();
    std::optional<int> mode;
    return std::all_of(entries.cbegin(), entries.cend(), [&mode](const KeptModes::Entry& entry) {
        if (entry.kind == 'l') return true;
        if (!mode) mode = entry.mode;
        return *mode == entry.mode;
    });
}

// The links of `list` that the archive does not show itself, which a restore would make from the list.
qint64 linksMadeFrom(const KeptModes& list, const KeptModes& shown)
{
    qint64 made = 0;
    for (auto entry = list.entries().cbegin(); entry != list.entries().cend(); ++entry)
        if (entry->kind == 'l' && shown.entries().value(entry.key()) != *entry) ++made;
    return made;
}

// The groups of `groups` (names below `folder` that shared one file) whose names do not all share one
// file there now, each in words ("src/a and src/b"); a name that cannot be looked at counts as apart.
QStringList namesApart(const QString& folder, const QList<QList<QByteArray>>& groups)
{
    const QByteArray root = QFile::encodeName(folder) + '/';
    QStringList apart;
    for (const QList<QByteArray>& names : groups) {
        std::optional<std::pair<dev_t, ino_t>> first;
        bool together = true;
        for (const QByteArray& name : names) {
            struct stat info { };
            if (::lstat((root + name).constData(), &info) != 0) {
                together = false;
                break;
            }
            const std::pair identity { info.st_dev, info.st_ino };
            if (!first) first = identity;
            together = together && *first == identity;
        }
        if (together) continue;
        QStringList shown;
        for (const QByteArray& name : names)
            shown.append(QFile::decodeName(name));
        const QString last = shown.takeLast();
        apart.append(shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
    }
    return apart;
}

} // namespace

ArchivedModes ArchivedModes::fromRecord(
    const std::optional<KeptBeside>& recorded, const QString& where, Beside found, const ReadList& read)
{
    if (recorded && recorded->any()) {
        if (found == Beside::nothing)
            throw Error(QStringLiteral("The list of permissions and links that was kept beside the archive, "
                                       "%1, is gone, and without it the copy's permissions and links cannot "
                                       "be given back. Put the list back beside the archive and try again")
                            .arg(where));
        return ArchivedModes { read(recorded->list), recorded->list.has_value(), recorded->symbolicLinks,
            recorded->proof };
    }
    // A folder of that name is the archive of a project named so; anything else was put there by
    // someone other than this program, which never reads it.
    if (found != Beside::nothing && found != Beside::folder)
        throw Error(
            QStringLiteral("Something lies beside the archive under the name of a list of permissions "
                           "and links, %1, but the archive was recorded without one: it is not this "
                           "program's, and the restore does not go on while it is there. Look at it, "
                           "remove it and try again")
                .arg(where));
    if (!recorded) return {};
    return ArchivedModes { {}, true, 0, recorded->proof };
}

std::optional<QString> ArchivedModes::differenceFrom(
    const CopyDigest& read, const ArchiveProof::Compared& compared) const
{
    if (!proof) return std::nullopt;
    const std::optional<QString> difference
        = proof->differenceFrom(ArchiveProof::of(read, list ? &*list : nullptr), compared);
    if (!difference) return std::nullopt;
    return QStringLiteral("The archive is not what was archived: %1. Someone or something changed it after "
                          "the archive was made, and it was not restored")
        .arg(*difference);
}

std::optional<QString> ArchivedModes::unvouchedCommand(
    const QString& copy, const KeptModes& items, std::stop_token stop) const
{
    if (proof) return std::nullopt;
    QList<QByteArray> configurations;
    for (auto item = items.entries().cbegin(); item != items.entries().cend(); ++item)
        if (item->kind == 'f' && RepositoryCommands::isConfiguration(item.key()))
            configurations.append(item.key());
    const std::optional<QString> found = RepositoryCommands::firstIn(copy, configurations, stop);
    if (!found) return std::nullopt;
    return QStringLiteral("%1. The archive was made before archives kept a record of what they held, so "
                          "nothing vouches for that setting, and nothing was restored. If you did not make "
                          "it, remove it from the archive's copy and restore again")
        .arg(*found);
}

QString ArchivedModes::linkInPlace(const QString& where, const QByteArray& target)
{
    return QStringLiteral("The archive at %1 is a symbolic link to %2, not the folder that was archived, so "
                          "nothing was restored.")
        .arg(where, QFile::decodeName(target));
}

ArchivedModes::Given ArchivedModes::given(const KeptModes& shown) const
{
    using ArchiveEvents::OwnerOnly;
    if (list && !vouched && linksMadeFrom(*list, shown) > linksCounted)
        throw Error(QStringLiteral("The list of permissions and links beside the archive names %1 links the "
                                   "copy lacks, where the archive's record counts %2")
                        .arg(linksMadeFrom(*list, shown))
                        .arg(linksCounted));
    Given given;
    given.contentProved = proof.has_value();
    if (proof) given.sharedFiles = proof->sharedFiles();
    // What the archive proved is given back as it was, whatever modes the items share, and so is a list
    // the record binds by its digest. The modes a copy shows are only what its drive says now: without
    // a proof, anyone who can write there may have widened them.
    given.ownerOnly = proof            ? OwnerOnly::no
        : !list && showsOneMode(shown) ? OwnerOnly::fixed
        : list && vouched              ? OwnerOnly::no
                                       : OwnerOnly::ownerBits;
    const KeptModes& source = proof ? proof->modes() : list ? *list : shown;
    // Without its sticky bit, a folder that others may write to would let them delete or rename what is
    // not theirs: where the permissions are given as archived, a folder keeps it; elsewhere it has lost
    // group and other write with the rest.
    const bool asArchived = given.ownerOnly == OwnerOnly::no;
    given.specialModesLeftOut = asArchived
        ? specialBitsIn(source)
        : bitsIn(source, [](const KeptModes::Entry&, int) { return true; });
    if (asArchived) given.stickyBitsKept = bitsIn(source, stickyFolder);
    QMap<QByteArray, KeptModes::Entry> entries = source.entries();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (entry->kind == 'l') continue;
        if (given.ownerOnly == OwnerOnly::fixed)
            entry->mode = (entry->kind == 'd' ? 0700 : 0600) & entry->mode;
        else if (given.ownerOnly == OwnerOnly::ownerBits)
            entry->mode &= kOwnerModeBits;
        else
            entry->mode &= entry->kind == 'd' ? ~kSetIdBits : ~(kSetIdBits | kStickyBit);
    }
    given.modes = KeptModes(std::move(entries));
    return given;
}

QStringList ArchivedModes::specialBitsIn(const KeptModes& modes)
{
    return bitsIn(modes, [](const KeptModes::Entry& entry, int bit) { return !stickyFolder(entry, bit); });
}

ArchiveEvents::Finished ArchivedModes::Given::finished(
    const QString& where, const DestinationDrive& drive) const
{
    // Where the restored copy's drive keeps no permissions, none was given.
    const bool given = drive.keepsModes;
    return { .destinationDescription = where,
        .permissionsKept = drive.keepsModes,
        .linksLeftOut = drive.keepsLinks ? 0 : modes.links(),
        .ownerOnly = given ? ownerOnly : ArchiveEvents::OwnerOnly::no,
        .specialModesLeftOut = given ? specialModesLeftOut : QStringList {},
        .stickyBitsKept = given ? stickyBitsKept : QStringList {},
        .contentUnproved = !contentProved,
        .sharedFilesApart = namesApart(where, sharedFiles) };
}

} // namespace vellumtide
