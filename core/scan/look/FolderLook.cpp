#include "scan/look/FolderLook.h"

#include "base/MountTable.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdlib.h>

namespace vellumtide {

namespace {

// One folder on the way down: its reader (the next level opens through it), its subfolders to enter by
// name with their marks, and the next one to enter.
struct LookLevel {
    DirectoryReader reader;
    FolderLook::Folder folder;
    QByteArray rawPath; // with no links, as the mount table spells it; empty where no mount lies below
    std::vector<std::pair<DirectoryEntry, unsigned>> subfolders;
    size_t next = 0;
};

std::optional<QString> lookJoined(const std::optional<QString>& path, const DirectoryEntry& entry)
{
    const std::optional<QString> name = entry.name();
    if (!path || !name) return std::nullopt;
    return path->isEmpty() ? *name : *path + u'/' + *name;
}

// The mount points below `folder` (the folder it leads to, through links), from the mount table: a look
// learns it reached one without asking the mount, which may not answer (a stopped FUSE daemon, a dead
// network share). Empty `real` where none lies below.
QSet<QByteArray> mountPointsBelow(const QString& folder, QByteArray& real)
{
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(folder).constData(), resolved) == nullptr) return {};
    real = QByteArray(resolved);
    const QByteArray prefix = real.endsWith('/') ? real : real + '/';
    QSet<QByteArray> points;
    const MountTable table = MountTable::current();
    for (const MountTable::Mount& mount : table.mounts())
        if (mount.point.size() > prefix.size() && mount.point.startsWith(prefix)) points.insert(mount.point);
    if (points.isEmpty()) real.clear();
    return points;
}

} // namespace

FolderLook::Folder FolderLook::Folder::child(const DirectoryEntry& entry, unsigned childMarks) const
{
    return { lookJoined(path, entry), lookJoined(below, entry), depth + 1, marks | childMarks, {},
        order.isEmpty() ? entry.rawName : order + '\0' + entry.rawName };
}

FolderLook::FolderLook(Bounds bounds, DirectoryOpener opener, std::stop_token stop)
    : m_bounds(bounds)
    , m_opener(std::move(opener))
    , m_stop(std::move(stop))
{
}

FolderLook::Outcome FolderLook::run(const QString& folder, const Visit& visit, const Enter& enter) const
{
    std::vector<LookLevel> levels;
    qint64 folders = 0;
    qint64 entries = 0;
    std::optional<dev_t> device;
    QByteArray rootPath;
    const QSet<QByteArray> mountPoints = mountPointsBelow(folder, rootPath);
    // Reads one folder and shows it to the caller; an end when the look ends there.
    const auto read = [&](DirectoryReader reader, Folder shown, QByteArray rawPath,
                          bool isRoot) -> std::optional<Outcome> {
        if (m_stop.stop_requested()) return Outcome { End::cancelled, shown.below, shown.order };
        if (++folders > m_bounds.maxFolders || shown.depth > m_bounds.maxDepth)
            return Outcome { End::tooLarge, shown.below, shown.order };
        if (!reader.isOpen()) {
            if (!isRoot && errno == ENOENT) return std::nullopt; // gone since its folder was listed
            return Outcome { End::unreadable, shown.below, shown.order };
        }
        const std::optional<dev_t> own = reader.device();
        if (isRoot) device = own;
        if (!own) return Outcome { End::unreadable, shown.below, shown.order };
        if (*own != *device) return Outcome { End::mount, shown.below, shown.order };
        shown.entries = reader.entries();
        if (reader.listingError() != 0) return Outcome { End::unreadable, shown.below, shown.order };
        entries += qint64(shown.entries.size());
        if (entries > m_bounds.maxEntries) return Outcome { End::tooLarge, shown.below, shown.order };
        shown.fd = reader.fd();
        const Step step = visit(shown);
        shown.fd = -1;
        if (step == Step::stop) return Outcome { End::stopped, shown.below, shown.order };
        if (step == Step::pass) return std::nullopt;
        LookLevel level { std::move(reader), std::move(shown), std::move(rawPath), {}, 0 };
        for (const DirectoryEntry& entry : level.folder.entries) {
            if (entry.type != DirectoryEntry::Type::directory) continue;
            const std::optional<unsigned> marks
                = enter ? enter(level.folder, entry) : std::optional(level.folder.marks);
            if (marks) level.subfolders.emplace_back(entry, *marks);
        }
        std::sort(level.subfolders.begin(), level.subfolders.end(),
            [](const auto& a, const auto& b) { return a.first.rawName < b.first.rawName; });
        levels.push_back(std::move(level));
        return std::nullopt;
    };
    if (std::optional<Outcome> end
        = read(DirectoryReader::open(folder, m_opener), { folder, QString(), 0 }, rootPath, true))
        return *end;
    while (!levels.empty()) {
        LookLevel& level = levels.back();
        if (level.next == level.subfolders.size()) {
            levels.pop_back();
            continue;
        }
        const auto& [entry, marks] = level.subfolders[level.next++];
        Folder child = level.folder.child(entry, marks);
        QByteArray rawPath = level.rawPath.isEmpty() ? QByteArray() : level.rawPath + '/' + entry.rawName;
        if (mountPoints.contains(rawPath)) return Outcome { End::mount, child.below, child.order };
        DirectoryReader reader = level.reader.openChild(entry.rawName, m_opener);
        // `level` may move once the child is pushed.
        if (std::optional<Outcome> end = read(std::move(reader), std::move(child), std::move(rawPath), false))
            return *end;
    }
    return {};
}

} // namespace vellumtide
