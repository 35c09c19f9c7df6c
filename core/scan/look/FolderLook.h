#pragma once

#include "scan/DirectoryReader.h"

#include <QString>

#include <functional>
#include <limits>
#include <optional>
#include <stop_token>
#include <vector>

namespace vellumtide {

// A bounded look down through a folder for whatever its caller counts as the user's work, depth first by
// name. Each folder is entered through its parent's descriptor, so names with no text form are looked into
// too; links are never followed. What the look could not see ends it: a folder that can't be read, another
// disk mounted inside, more than the bounds allow. Each caller says what it makes of that: work kept, or a
// look that failed.
class FolderLook final {
public:
    struct Bounds {
        qint64 maxEntries = std::numeric_limits<qint64>::max();
        qint64 maxFolders = std::numeric_limits<qint64>::max();
        // The root has depth 0.
        int maxDepth = std::numeric_limits<int>::max();
    };

    struct Folder {
        // Nothing when a name on the way has no text form.
        std::optional<QString> path;
        // Below the folder looked through, empty for itself; nothing with `path`.
        std::optional<QString> below;
        int depth = 0;
        // What the caller marked on this folder or a folder above it.
        unsigned marks = 0;
        std::vector<DirectoryEntry> entries = {};
        // Where the folder stands in a look's order: the raw names below the folder looked through, joined by
        // '\0', so that a folder's order sorts after its parent's and before its next sibling's.
        QByteArray order = {};
        // The folder, open, while it is shown, so that its files open relative to it; -1 otherwise.
        int fd = -1;

        // The subfolder `entry` of this folder, carrying `marks` besides this folder's.
        Folder child(const DirectoryEntry& entry, unsigned childMarks) const;
    };

    // What the caller makes of a folder it was shown.
    enum class Step { enter, pass, stop };

    // Whether to enter a subfolder of a folder the caller entered, and the marks it carries down (the
    // parent's kept); nothing leaves it out. Without one, every subfolder is entered.
    using Enter
        = std::function<std::optional<unsigned>(const Folder& parent, const DirectoryEntry& subfolder)>;
    using Visit = std::function<Step(const Folder&)>;

    enum class End { everything, stopped, unreadable, mount, tooLarge, cancelled };

    struct Outcome {
        End end = End::everything;
        // Where the look ended, below the folder looked through; nothing when that has no text form.
        std::optional<QString> below = QString();
        // The order of the folder where it ended (Folder::order).
        QByteArray order = {};
    };

    explicit FolderLook(Bounds bounds, DirectoryOpener opener = {}, std::stop_token stop = {});

    // A folder that vanished between its parent's listing and its own is passed by; the folder looked
    // through must be there.
    Outcome run(const QString& folder, const Visit& visit, const Enter& enter = {}) const;

private:
    Bounds m_bounds;
    DirectoryOpener m_opener;
    std::stop_token m_stop;
};

} // namespace vellumtide
