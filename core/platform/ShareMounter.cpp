#include "platform/ShareMounter.h"

#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QDir>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <QtConcurrent>

#include <sys/stat.h>

namespace vellumtide {

namespace {

// As long as the session waits for a share to appear; a connect command still running then is ended.
constexpr double kConnectTimeoutSeconds = 20;

// Runs the platform's connect command on a worker thread and forgets it: the outcome is judged by
// the share's folder, not by the command. Its input is closed, so a password prompt fails at once
// instead of waiting.
void launchDetached(ToolPaths::Tool tool, const QStringList& arguments)
{
    (void)QtConcurrent::run([tool, arguments] {
        try {
            ProcessRunner::run(ToolPaths::path(tool), arguments, std::nullopt, {}, kConnectTimeoutSeconds);
        } catch (const ProcessRunnerError&) {
        }
    });
}

#ifdef Q_OS_MACOS
// macOS mounts a share opened through the workspace under /Volumes, named after the share.
class VolumesShareMounter final : public ShareMounter {
public:
    void requestMount(const QUrl& share) override
    {
        launchDetached(ToolPaths::Tool::open, { share.toString(QUrl::FullyEncoded) });
    }

    std::optional<QString> mountedFolder(const QUrl&, const QString& shareName) const override
    {
        const QString folder = QStringLiteral("/Volumes/") + shareName;
        if (!isMountPoint(folder)) return std::nullopt;
        return folder;
    }
};
#else
// gvfs shows every share it mounted as a folder of its one FUSE mount, named after the mount's
// fields: "smb-share:server=nas.local,share=backups[,user=…]".
class GvfsShareMounter final : public ShareMounter {
public:
    void requestMount(const QUrl& share) override
    {
        launchDetached(ToolPaths::Tool::gio, { QStringLiteral("mount"), share.toString(QUrl::FullyEncoded) });
    }

    std::optional<QString> mountedFolder(const QUrl& share, const QString& shareName) const override
    {
        const QString root = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/gvfs";
        if (!isMountPoint(root)) return std::nullopt; // without the FUSE mount, folders there are leftovers
        const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& entry : entries)
            if (namesShare(entry, share.host(), shareName)) return root + u'/' + entry;
        return std::nullopt;
    }

private:
    static bool namesShare(const QString& entry, const QString& host, const QString& shareName)
    {
        const std::optional<GvfsShareFolder> folder = parseGvfsShareFolder(entry);
        return folder && folder->server.compare(host, Qt::CaseInsensitive) == 0
            && folder->share.compare(shareName, Qt::CaseInsensitive) == 0;
    }
};
#endif

} // namespace

std::optional<GvfsShareFolder> parseGvfsShareFolder(const QString& folderName)
{
    const QLatin1StringView kind("smb-share:");
    if (!folderName.startsWith(kind)) return std::nullopt;
    QHash<QString, QString> fields;
    for (const QString& field : folderName.mid(kind.size()).split(u',')) {
        const qsizetype equals = field.indexOf(u'=');
        if (equals > 0)
            fields.insert(field.left(equals), QUrl::fromPercentEncoding(field.mid(equals + 1).toUtf8()));
    }
    const QString share = fields.value(QStringLiteral("share"));
    if (share.isEmpty()) return std::nullopt;
    return GvfsShareFolder { fields.value(QStringLiteral("server")), share };
}

bool isMountPoint(const QString& path)
{
    struct stat folder { };
    struct stat parent { };
    const QByteArray parentPath = QFile::encodeName(QDir::cleanPath(path + QStringLiteral("/..")));
    if (::lstat(QFile::encodeName(path).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return false;
    if (::lstat(parentPath.constData(), &parent) != 0) return false;
    return folder.st_dev != parent.st_dev;
}

std::shared_ptr<ShareMounter> ShareMounter::forThisPlatform()
{
#ifdef Q_OS_MACOS
    return std::make_shared<VolumesShareMounter>();
#else
    return std::make_shared<GvfsShareMounter>();
#endif
}

} // namespace vellumtide
