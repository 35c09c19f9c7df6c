#pragma once

#include <QString>

// The Trash service's own lines for an item it did not move.
namespace vellumtide::TrashTexts {

inline QString refused()
{
    return QStringLiteral("Refused: resolves outside the scanned folder");
}

inline QString gone()
{
    return QStringLiteral("No longer exists");
}

inline QString changedSinceScan()
{
    return QStringLiteral("Not moved: the folder changed since the scan");
}

// `why` is the scan's own words for what would now keep the item from being pre-selected ("holds a
// repository of its own at hotfix").
inline QString changedInside(const QString& why)
{
    return QStringLiteral("Not moved: it changed since the scan: ") + why;
}

// `users` reads "sim (process 4242)".
inline QString inUse(const QString& users)
{
    return QStringLiteral("Not moved: in use by ") + users;
}

inline QString usersUnknown(const QString& doubt)
{
    return QStringLiteral("Not moved: could not tell whether a program uses it: ") + doubt;
}

inline QString mounted(const QString& mountPoint)
{
    return QStringLiteral("Not moved: a file system is mounted at %1").arg(mountPoint);
}

// `reason` reads "it is your Documents folder".
inline QString leftAlone(const QString& reason)
{
    return QStringLiteral("Left alone: ") + reason;
}

inline QString userMadeFolder()
{
    return leftAlone(QStringLiteral("it is a folder of your own in your home folder"));
}

inline QString project()
{
    return leftAlone(QStringLiteral("it is a project"));
}

inline QString homeSetting()
{
    return leftAlone(QStringLiteral("it is a hidden folder of your home folder, no project's"));
}

inline QString unavailable()
{
    return QStringLiteral("The Trash is not available");
}

} // namespace vellumtide::TrashTexts
