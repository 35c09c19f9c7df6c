#pragma once

#include "scan/FileIdentity.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace vellumtide {

// Which entries of a cache's folder its tool made, so that clearing the cache takes those and nothing else:
// wherever the folder lies, whatever a link made it, it may also hold the user's notes, a repository, a
// mount or a link leading anywhere.
namespace GlobalCacheOwnership {

// One kind of entry the cache's tool makes at the top of its folder.
struct OwnName {
    enum class Kind { file, folder };

    // The whole name, as a regular expression (anchored when matched).
    QString pattern;
    Kind kind = Kind::folder;
    // How many levels below the entry a project is looked for: 0 where only the tool writes; 1 where it
    // unpacks or checks out (npm's tmp, Gradle's version folders); 2 below a Maven group, whose name
    // spreads over folders.
    int look = 0;
    // A file name pattern ("*.pom") of which one must lie somewhere below the folder: a Maven group is
    // any name, known by the files its artifacts keep. Empty: none needed.
    QString holding {};
};

// An entry that stays, and why.
struct Kept {
    QString name;
    QString why; // "not this cache's own", "a repository", "leads outside the cache's folder", …

    bool operator==(const Kept&) const = default;
};

// One entry the tool made: the path through the cache's folder and which file it was when sorted.
struct OwnEntry {
    QString path;
    FileIdentity identity;

    bool operator==(const OwnEntry&) const = default;
};

// The folder's entries, sorted into the tool's own and those that stay, both by name.
struct Sorting {
    QList<OwnEntry> own;
    QList<Kept> kept;
};

// Sorts the entries at the top of `folder` (canonical). An entry is the tool's own only when its name
// matches one of `own` of its kind (a file pattern never takes a folder, nor a folder pattern a file), it
// lies on the folder's own disk, and, for a folder, it is no project (".git" or a marker at its top) and
// holds none as far below as its name's `look` says. A link is its own only when named as the tool
// names an entry and leading inside the folder; moving it moves the link alone. Reads the top of the
// folder and, per entry, a few names at its top: a tool's folder of any size is sorted in one listing.
Sorting sort(const QString& folder, const QList<OwnName>& own);

// Whether one of the own entries is laid out as only this cache's tool lays one out: `layout` holds
// paths of name patterns ("index/.+-[0-9a-f]{16}"), the first part naming the entry, each further part
// a folder (not a link) inside the one before.
bool showsLayout(const Sorting& sorting, const QStringList& layout);

// The entries that stay, as a user reads them: "notes.md and Photos (not this cache's own); tmp (holds
// the project ~/x/tmp/my-fork)". Empty when none stays.
QString keptWords(const QList<Kept>& kept);

} // namespace GlobalCacheOwnership

} // namespace vellumtide
