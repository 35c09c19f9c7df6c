#pragma once

#include <QByteArray>

#include <sys/stat.h>

namespace vellumtide {

// What rides on a walk that lists and stats every entry below a folder for a purpose of its own (the size
// walk), for whoever must know each of those files by identity (who uses them: FileUsers::Asking), so that
// they are not listed and stat'ed a second time. The walk calls it from the one thread it runs on, and lets
// what it throws end the walk (a bound given up on, a doubt). Links are never shown as files: nothing holds a
// link open.
class WalkWitness {
public:
    virtual ~WalkWitness() = default;

    // The walk is about to open or stat `path`: where it stands, should that never answer.
    virtual void reaching(const QByteArray& path) = 0;

    // The walk opened the folder `path` (the one it starts at, or one below it on the same mount) and is
    // about to list it; `info` is the folder's own stat.
    virtual void folder(const QByteArray& path, const struct stat& info) = 0;

    // Any entry but a folder or a link, by the stat the walk made of it.
    virtual void file(const struct stat& info) = 0;

    // `path` could not be opened, listed to its end or stat'ed; `code` is the errno value.
    virtual void unreadable(const QByteArray& path, int code) = 0;

    // The walk does not go through `path`: a folder that is a mount of its own below where it started
    // (another file system, a bind mount), or where it started when it can't open that as a folder (a file, a
    // link, a mount point, a folder it may not read).
    virtual void passedBy(const QByteArray& path) = 0;
};

} // namespace vellumtide
