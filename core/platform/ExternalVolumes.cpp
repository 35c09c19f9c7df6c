#include "platform/ExternalVolumes.h"

#include "platform/ShareMounter.h"

#include "base/MountAnswers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <variant>

namespace vellumtide::ExternalVolumes {

namespace {

#ifdef Q_OS_MACOS
const QStringList externalRoots { QStringLiteral("/Volumes/") };
#else
const QStringList externalRoots { QStringLiteral("/media/"), QStringLiteral("/run/media/"),
    QStringLiteral("/mnt/") };
#endif

// File systems that hold no user data (the kernel's views, memory, containers' layers).
const QSet<QString> pseudoFileSystems { QStringLiteral("autofs"), QStringLiteral("binfmt_misc"),
    QStringLiteral("bpf"), QStringLiteral("cgroup"), QStringLiteral("cgroup2"), QStringLiteral("configfs"),
    QStringLiteral("debugfs"), QStringLiteral("devpts"), QStringLiteral("devtmpfs"),
    QStringLiteral("efivarfs"), QStringLiteral("fusectl"), QStringLiteral("hugetlbfs"),
    QStringLiteral("mqueue"), QStringLiteral("nsfs"), QStringLiteral("overlay"), QStringLiteral("proc"),
    QStringLiteral("pstore"), QStringLiteral("ramfs"), QStringLiteral("rpc_pipefs"),
    QStringLiteral("securityfs"), QStringLiteral("squashfs"), QStringLiteral("sysfs"),
    QStringLiteral("tmpfs"), QStringLiteral("tracefs") };

const QSet<QString> networkFileSystems { QStringLiteral("cifs"), QStringLiteral("smb3"),
    QStringLiteral("smbfs"), QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("sshfs"),
    QStringLiteral("fuse.sshfs") };

const QString gvfsFileSystem = QStringLiteral("fuse.gvfsd-fuse");

struct Mount {
    QString folder;
    QString type;
};

// The table writes a space, tab, newline or backslash in a path as a backslash and three octal digits.
QString unescaped(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                bytes.append(char(code));
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    return QFile::decodeName(bytes);
}

// "id parent major:minor root mount-point options [optional fields] - type source super-options"
std::optional<Mount> parseLine(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype separator = fields.indexOf(QByteArrayLiteral("-"));
    if (fields.size() < 5 || separator < 6 || separator + 1 >= fields.size()) return std::nullopt;
    return Mount { unescaped(fields[4]), QString::fromUtf8(fields[separator + 1]) };
}

bool isSystemFolder(const QString& folder)
{
    return folder == u"/" || folder == u"/boot" || folder.startsWith(QStringLiteral("/boot/"));
}

QString nameOf(const QString& folder)
{
    const QString name = QFileInfo(folder).fileName();
    return name.isEmpty() ? folder : name;
}

// Seconds a volume's folder, gvfs's among them, may take to list what it holds: a drive's daemon may be
// stopped, and then every other destination must still be offered, and that drive said to be out of reach.
constexpr double volumeAnswerSeconds = 2;

// Each SMB share gvfs mounted is a folder of its one FUSE mount, named among `entries`; where gvfs's folder
// did not list them, the folder itself, not answering.
QList<Volume> gvfsShares(const QString& gvfsFolder, const std::optional<QList<QByteArray>>& entries)
{
    if (!entries) return { { QStringLiteral("Network shares folder"), gvfsFolder, true, false } };
    QList<Volume> shares;
    for (const QByteArray& entry : *entries)
        if (const std::optional<GvfsShareFolder> share = parseGvfsShareFolder(QFile::decodeName(entry)))
            shares.append({ share->share, gvfsFolder + u'/' + QFile::decodeName(entry), true });
    return shares;
}

std::optional<Volume> volumeOf(const Mount& mount)
{
    if (isSystemFolder(mount.folder) || pseudoFileSystems.contains(mount.type)) return std::nullopt;
    if (networkFileSystems.contains(mount.type)) return Volume { nameOf(mount.folder), mount.folder, true };
    if (isOnExternalVolume(mount.folder)) return Volume { nameOf(mount.folder), mount.folder, false };
    return std::nullopt;
}

} // namespace

Sources Sources::standard()
{
    return { QStringLiteral("/proc/self/mountinfo") };
}

QList<Volume> fromMountTable(const QByteArray& mountTable)
{
    // gvfs's folders, and the volumes as found, in table order.
    QList<std::variant<QString, Volume>> found;
    QList<QByteArray> asked;
    for (const QByteArray& line : mountTable.split('\n')) {
        const std::optional<Mount> mount = parseLine(line.trimmed());
        if (!mount) continue;
        if (mount->type == gvfsFileSystem)
            found.append(mount->folder);
        else if (const std::optional<Volume> volume = volumeOf(*mount))
            found.append(*volume);
        else
            continue;
        asked.append(QFile::encodeName(mount->folder));
    }
    // All at once, so that a stopped drive and a hung gvfs cost one bound, not one each.
    const QList<std::optional<QList<QByteArray>>> answers
        = MountAnswers::namesInEach(asked, volumeAnswerSeconds);
    QList<Volume> volumes;
    QSet<QString> seen;
    const auto add = [&](const Volume& volume) {
        if (seen.contains(volume.url)) return;
        seen.insert(volume.url);
        volumes.append(volume);
    };
    for (qsizetype at = 0; at < found.size(); ++at) {
        if (const QString* gvfsFolder = std::get_if<QString>(&found[at])) {
            for (const Volume& share : gvfsShares(*gvfsFolder, answers[at]))
                add(share);
        } else {
            Volume volume = std::get<Volume>(found[at]);
            volume.answers = answers[at].has_value();
            add(volume);
        }
    }
    return volumes;
}

QList<Volume> current(const Sources& sources)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(sources);
    QList<Volume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        const QString root = storage.rootPath();
        if (!storage.isValid() || !isOnExternalVolume(root)) continue;
        const QByteArray type = storage.fileSystemType();
        const bool network = type == "smbfs" || type == "nfs" || type == "afpfs" || type == "webdav";
        volumes.append({ storage.name().isEmpty() ? nameOf(root) : storage.name(), root, network });
    }
    return volumes;
#else
    QFile table(sources.mountTable);
    if (!table.open(QIODevice::ReadOnly)) return {};
    return fromMountTable(table.readAll());
#endif
}

bool isOnExternalVolume(const QString& path)
{
    for (const QString& root : externalRoots)
        if (path.startsWith(root) && path.size() > root.size()) return true;
    return false;
}

} // namespace vellumtide::ExternalVolumes
