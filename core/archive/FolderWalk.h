#pragma once

#include "scan/DirectoryReader.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <stop_token>
#include <vector>

#include <sys/stat.h>

namespace vellumtide {

// One item met by a walk: its path in the file system's own bytes (so that names which are not
// valid text are copied too), and its lstat information.
struct WalkItem {
    QByteArray relativePath; // below the walked folder; empty for the folder itself
    QByteArray path;
    struct stat info { };

    bool isFolder() const { return S_ISDIR(info.st_mode); }
    // The item's path relative to the walked folder, as text for messages.
    QString displayPath() const;
};

// One open folder of a walk, read through the opener seam; move-only.
class OpenFolder {
public:
    // Opens the folder at `path`. Throws Error("Cannot read <path>: <reason>").
    static OpenFolder root(const QString& path, const DirectoryOpener& opener);
    // Opens `item`, one of this folder's items. Throws Error like root().
    OpenFolder child(const WalkItem& item, const DirectoryOpener& opener) const;

    const WalkItem& item() const { return m_item; }
    // Every item inside, examined without following links, in the order the file system lists them.
    // Reads the folder once. Throws Error when an item cannot be examined.
    std::vector<WalkItem> items();

private:
    OpenFolder(WalkItem item, DirectoryReader reader);

    WalkItem m_item;
    DirectoryReader m_reader;
};

// A walk that fails instead of passing over what it cannot read: an archive whose walk skipped a
// folder would verify a copy that lacks it.
namespace FolderWalk {

using Visit = std::function<void(const WalkItem&)>;

// Calls `enter` for every item below `root`, a folder before its content, never following a link,
// and `leave` for every folder once its content is done, `root` itself last. Checks `stop` before each
// item. Throws CancellationError when stopped, and Error("Cannot read <path>: <reason>") when a folder
// cannot be opened (through `opener`, the default when empty) or an item cannot be examined.
void walk(const QString& root, const DirectoryOpener& opener, std::stop_token stop, const Visit& enter,
    const Visit& leave = {});

// The text of the symbolic link `item`, as stored. Throws Error when it cannot be read.
QByteArray linkText(const WalkItem& item);

} // namespace FolderWalk

} // namespace vellumtide
