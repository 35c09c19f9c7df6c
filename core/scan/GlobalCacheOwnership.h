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
    // How a folder of this kind goes: whole, or by the artifact versions Maven downloaded into it (a Maven
    // group's name spreads over folders, and a version installed on this computer sits beside downloads).
    enum class Units { whole, mavenVersions };

    // The whole name, as a regular expression (anchored when matched).
    QString pattern;
    Kind kind = Kind::folder;
    // Where, below the entry, its tool unpacks packages and checks out repositories of its own (see
    // WorkInside::Rules); anywhere else a repository or a project is the user's and keeps the entry.
    QString packages {};
    QString checkouts {};
    Units units = Units::whole;
};

// An entry that stays, and why.
struct Kept {
    // Its path below the cache's folder: a top entry's name, or a Maven version's path.
    QString name;
    QString why; // "not this cache's own", "a repository", "leads outside the cache's folder", …

    bool operator==(const Kept&) const = default;
};

// One unit the tool made, which goes to the Trash on its own: a top entry of the cache's folder, or a Maven
// version folder; the path through the cache's folder and which file it was when sorted.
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
// lies on the folder's own disk, and, for a folder, it holds no repository or project at any depth
// (WorkInside, with the name's rules) and can be looked through to the end. A Maven group goes by the
// versions Maven downloaded into it (see GlobalCacheMavenVersions). A link is its own only when named as
// the tool names an entry and leading inside the folder; moving it moves the link alone. Reads every
// folder below the tool's entries, so call it off the window's thread.
Sorting sort(const QString& folder, const QList<OwnName>& own);

// Whether one of the own entries is laid out as only this cache's tool lays one out: `layout` holds
// paths of name patterns ("index/.+-[0-9a-f]{16}"), the first part naming a top entry, each further part
// a folder (not a link) inside the one before. An empty `layout` asks for nothing.
bool showsLayout(const Sorting& sorting, const QStringList& layout);

// Why an entry its tool never makes stays: "not this cache's own".
QString notTheCachesOwn();

// The entries that stay, as a user reads them: "notes.md and Photos (not this cache's own); tmp (holds
// the repository tmp/work/my-fork)". Empty when none stays.
QString keptWords(const QList<Kept>& kept);

} // namespace GlobalCacheOwnership

} // namespace vellumtide
