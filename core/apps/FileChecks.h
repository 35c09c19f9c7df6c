#pragma once

#include <QString>

// The few questions the inventory and removal ask of a path, each answered the way the file system
// answers it, never through a cache.
namespace vellumtide::FileChecks {

// Whether the entry itself (a link is not followed) is a folder; false when it cannot be read.
bool isFolderEntry(const QString& path);

// Whether something exists at the path, a final link followed (a dangling link does not exist).
bool exists(const QString& path);

// Whether anything is at the path, a dangling link included.
bool entryExists(const QString& path);

// Whether the folder is a git repository: it holds a ".git" entry.
bool isRepository(const QString& folder);

// Whether a folder of this name is where programs keep what the user saves or fetches (a browser's
// Downloads, a game's saves, what a game engine keeps for the games the user makes: app_userdata), or is one
// of the user's own kinds of folders: whatever lies in one is the user's, whatever its kind.
bool isUsersPlace(const QString& folderName);

} // namespace vellumtide::FileChecks
