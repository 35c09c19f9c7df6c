#include "base/MountTable.h"

#include <QFile>
#include <algorithm>

#include <fcntl.h>
#include <mutex>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vellumtide {

namespace {
bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// The kernel writes a space, tab, newline or backslash in a path as '\' and three octal digits.
QByteArray unescaped(const QByteArray& field)
{
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1])
            && isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            path.append(static_cast<char>(
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            path.append(field[i]);
        }
    }
    return path;
}

// True when `path` is `folder` or lies below it.
bool isAtOrBelow(const QByteArray& path, const QByteArray& folder)
{
    if (!path.startsWith(folder)) return false;
    return path.size() == folder.size() || folder.endsWith('/') || path[folder.size()] == '/';
}
} // namespace

bool MountTable::Source::isOrLiesIn(const Source& other) const
{
    return device == other.device && isAtOrBelow(folder, other.folder);
}

MountTable MountTable::read()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parse(file.readAll());
}

MountTable MountTable::current()
{
    // The text is read every time: a folder renamed above a mount point changes it without any mount
    // changing, so no notice from the kernel would tell. Only the parsing is saved while it stays the same.
    static std::mutex lock;
    static int watched = -1;
    static QByteArray text;
    static MountTable table;
    const std::lock_guard guard(lock);
    if (watched < 0) watched = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (watched < 0) return read();
    QByteArray now;
    char buffer[16384];
    ssize_t got = -1;
    if (::lseek(watched, 0, SEEK_SET) == 0)
        while ((got = ::read(watched, buffer, sizeof buffer)) > 0)
            now.append(buffer, got);
    if (got != 0 || now.isEmpty()) return read(); // ends at the end of the file, or not at all
    if (now != text) {
        table = parse(now);
        text = now;
    }
    return table;
}

MountTable MountTable::parse(const QByteArray& mountinfo)
{
    MountTable table;
    for (const QByteArray& line : mountinfo.split('\n')) {
        // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the id, the device's major and
        // minor numbers third, the folder of the file system shown fourth, the point fifth.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5 || !fields[4].startsWith('/')) continue;
        bool isNumber = false;
        const int id = fields[0].toInt(&isNumber);
        if (!isNumber) continue;
        const QList<QByteArray> numbers = fields[2].split(':');
        bool isMajor = false;
        bool isMinor = false;
        const uint major = numbers.size() == 2 ? numbers[0].toUInt(&isMajor) : 0;
        const uint minor = numbers.size() == 2 ? numbers[1].toUInt(&isMinor) : 0;
        const Source shown = isMajor && isMinor && fields[3].startsWith('/')
            ? Source { static_cast<quint64>(makedev(major, minor)), unescaped(fields[3]) }
            : Source {};
        table.m_mounts.append({ id, unescaped(fields[4]), shown });
    }
    return table;
}

std::optional<MountTable::Mount> MountTable::holding(const QByteArray& path) const
{
    std::optional<Mount> deepest;
    for (const Mount& mount : m_mounts)
        if (isAtOrBelow(path, mount.point) && (!deepest || mount.point.size() >= deepest->point.size()))
            deepest = mount;
    return deepest;
}

bool MountTable::isPoint(const QByteArray& path) const
{
    return std::any_of(
        m_mounts.cbegin(), m_mounts.cend(), [&path](const Mount& mount) { return mount.point == path; });
}

std::optional<QByteArray> MountTable::pointAtOrBelow(const QByteArray& path) const
{
    for (const Mount& mount : m_mounts)
        if (isAtOrBelow(mount.point, path)) return mount.point;
    return std::nullopt;
}

std::optional<MountTable::Source> MountTable::sourceOf(const QByteArray& path) const
{
    const std::optional<Mount> mount = holding(path);
    if (!mount || mount->shown.folder.isEmpty()) return std::nullopt;
    const QByteArray below = path.mid(mount->point.size());
    QByteArray folder = mount->shown.folder;
    if (!below.isEmpty()) {
        if (!folder.endsWith('/') && !below.startsWith('/')) folder += '/';
        folder += folder.endsWith('/') && below.startsWith('/') ? below.mid(1) : below;
    }
    if (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return Source { mount->shown.device, folder };
}

} // namespace vellumtide
