#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// Whether the folder a linked cache leads to is certainly that cache's own, so that emptying it takes
// nothing else: a link can lead anywhere, to the projects folder, the home or a folder of the user's files.
namespace GlobalCacheOwnership {

// What the folder a cache leads to is checked against.
struct Place {
    QString target; // the canonical folder the cache leads to
    QString link; // the link (or the cache's folder) named through its folder's real path
    // Entry names the cache's own folder holds: a name, a name pattern ("transforms-*") or a pattern of
    // two levels ("*/Symbols"). The folder must hold at least one of them.
    QStringList layout;
    // What the cache's tool makes at the top of that folder: names and name patterns, each entry matching
    // one of them; "name//file" is a folder of that name holding a file of that name somewhere below (a
    // Maven group holding a ".pom"); a trailing '+' marks where the tool unpacks sources or checks out
    // repositories, which may be projects of its own. Anything else in the folder is the user's or another
    // program's, and so is a project anywhere else in the folder's top levels.
    QStringList own;
};

// Why the folder is not the cache's own, in words that say where the cache leads; nothing when it is.
// Refused: a folder holding the link, the home folder or a folder above it, a folder the user made in the
// home (the XDG user folders among them), a projects folder or a folder holding one, a project or a
// folder inside or holding one, a folder without any of the cache's own entries, and a folder holding an
// entry its tool does not make. `home` and `projectsFolders` are canonical; blocks while it reads a few
// folders.
std::optional<QString> whyNotOwn(const Place& place, const QString& home, const QStringList& projectsFolders);

// Why a cache whose folder lies at `location`, outside the home folder, is left alone.
QString outsideHome(const QString& location);

// `path` as the user reads it: "~/" and its path under `home`, the full path elsewhere.
QString shown(const QString& path, const QString& home);

} // namespace GlobalCacheOwnership

} // namespace vellumtide
