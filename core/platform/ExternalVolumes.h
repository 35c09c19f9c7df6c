#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vellumtide {

// The mounted volumes a project can be archived onto: removable and other external drives, mounted
// network file systems and the network shares the desktop connected. Never the system's own disks.
namespace ExternalVolumes {

struct Volume {
    QString name; // the mount folder's name; a desktop-connected share's own name
    QString url; // the mount folder (the volume's root)
    bool isNetwork = false;
    // False where the folder did not answer within seconds (a stopped FUSE drive, gvfs's folder of shares
    // whose daemon hung): what it holds is unknown, so it is named, never offered.
    bool answers = true;

    bool operator==(const Volume&) const = default;
};

// Where the volumes are read from; tests point both at fixtures.
struct Sources {
    QString mountTable; // the kernel's table of this process's mounts ("mountinfo" format)

    static Sources standard();
};

// The volumes in mount-table order, each mount folder once. On Linux: mounts under /media, /run/media
// and /mnt, network file systems (cifs, smb3, nfs, sshfs) wherever they are, and each SMB share inside
// gvfs's folder, named by its share; gvfs's folder itself, not answering, where it did not list its shares
// within seconds, and any volume whose folder did not list within those seconds, not answering. Every
// folder is asked at once, so several drives that do not answer cost one bound. Never "/", /boot or a
// pseudo file system. Reads the file system: call it off the main thread. Never fails.
QList<Volume> current(const Sources& sources = Sources::standard());

// The volumes `mountTable` (the text of a "mountinfo" file) lists, gvfs's shares read from its folder.
QList<Volume> fromMountTable(const QByteArray& mountTable);

// Whether `path` lies where this platform mounts external volumes: "/Volumes/" on macOS; /media/,
// /run/media/ and /mnt/ elsewhere.
bool isOnExternalVolume(const QString& path);

} // namespace ExternalVolumes

} // namespace vellumtide
