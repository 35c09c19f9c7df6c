#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vellumtide {

// Connects network shares through the platform and finds the folder of a connected share.
class ShareMounter {
public:
    virtual ~ShareMounter() = default;

    // Asks the platform to connect `share`, a checked smb:// address with a host, using the login
    // the platform keeps for that server. Returns at once; success shows only as mountedFolder()
    // turning up, failure as it never doing so.
    virtual void requestMount(const QUrl& share) = 0;

    // The folder that holds the files of the share named `shareName` at `share`, while the share is
    // mounted. A folder left behind by an earlier mount does not count: copying into it would
    // archive onto the local disk.
    virtual std::optional<QString> mountedFolder(const QUrl& share, const QString& shareName) const = 0;

    // This platform's mounter: /Volumes and `open` on macOS, gvfs and `gio mount` elsewhere.
    static std::shared_ptr<ShareMounter> forThisPlatform();
};

// The share that one folder of gvfs's FUSE mount stands for, read from the folder's name
// ("smb-share:server=nas.local,share=backups[,user=…]", fields percent-encoded); nothing for a folder
// of another kind of mount.
struct GvfsShareFolder {
    QString server;
    QString share;
};
std::optional<GvfsShareFolder> parseGvfsShareFolder(const QString& folderName);

// True when `path` is a folder on another file system than the folder that holds it (links are not
// followed), as the root of every mounted volume is.
bool isMountPoint(const QString& path);

} // namespace vellumtide
