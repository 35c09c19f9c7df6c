#pragma once

#include "trash/FileHandle.h"

#include <QByteArray>

#include <optional>

namespace vellumtide {

// One Trash folder with its "files" and "info" folders open, made where missing: the user's home
// Trash, or the Trash at the top folder of another volume.
struct TrashFolder {
    QByteArray path; // the Trash folder itself
    QByteArray topFolder; // the volume's top folder; empty for the home Trash
    FileHandle folder;
    FileHandle files;
    FileHandle info;

    // Where the home Trash lies: "Trash" in the data home.
    static QByteArray homePath();

    // The home Trash at `path` (under the data home), made 0700 with its missing parents. A link
    // the user put there is followed. None when it can't be made or opened.
    static std::optional<TrashFolder> home(const QByteArray& path);

    // The Trash of the volume whose top folder is `topFolder`: "$top/.Trash/$uid" when "$top/.Trash"
    // is a real folder with the sticky bit, else "$top/.Trash-$uid"; no link is followed and a
    // folder someone else owns is not used. None when neither can be made.
    static std::optional<TrashFolder> onVolume(const QByteArray& topFolder);

    // What the info file records for an item at `physicalPath`: the path itself in the home Trash,
    // the path below the top folder in a volume's Trash.
    QByteArray recordedPath(const QByteArray& physicalPath) const;
};

} // namespace vellumtide
