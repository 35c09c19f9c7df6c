#pragma once

#include "scan/DirectoryReader.h"

#include <QString>

#include <optional>
#include <stop_token>
#include <vector>

namespace vellumtide {

// Whether a folder holds the user's work anywhere inside it: a repository of any version-control system or a
// project by any build file, as deep as the folder goes, within a bound. One answer for an item of a project
// and an entry of a tool's cache alike. What can't be looked through
// (past the bound, a folder that can't be read, another disk mounted inside) counts as work: the caller
// keeps the folder. Links are never followed.
namespace WorkInside {

struct Rules {
    // Folders, as paths below the folder looked through matched whole by this regular expression (the folder
    // itself as the empty path), where its tool unpacks packages: a marker at or below one is the package's,
    // a repository still the user's. Empty: none.
    QString packages = {};
    // Folders that are the tool's own checkouts: nothing at or below one is looked at. Empty: none.
    QString checkouts = {};
    // How many folders are read, and how deep below the folder, before the look gives up.
    int maxFolders = 400'000;
    int maxDepth = 64;
    // Folders, as `packages` names them, where the tool writes a marker of its own (a package.json that only
    // sets how its scripts load): a marker there is the tool's, while the folders below are still looked at.
    // Empty: none.
    QString toolsMarkers = {};
};

struct Finding {
    enum class Kind { repository, project, mount, unreadable, tooLarge };

    Kind kind = Kind::repository;
    // Below the folder looked through; empty for the folder itself.
    QString path = {};

    bool operator==(const Finding&) const = default;
};

// Whether a folder whose entries are `entries` is a repository: a version-control system's folder (".git",
// ".hg", ".svn", ".jj" …) or a bare repository's HEAD beside objects/ and refs/.
bool holdsRepository(const std::vector<DirectoryEntry>& entries);

// Whether a file or folder named `name` makes the folder it lies in a project: the scan's markers, and
// any other build file ("Makefile", "meson.build", "*.csproj" …).
bool isBuildFile(const QString& name);

// The first work found, by name, depth first; none when the folder holds none. Blocks while it reads;
// a stop asked for ends the look with `tooLarge`.
std::optional<Finding> find(
    const QString& folder, const Rules& rules = {}, std::stop_token stop = {}, DirectoryOpener opener = {});

// The finding as a user reads why the folder stays: "a repository", "holds the project tmp/my-fork",
// "another disk is mounted at x", "x can't be read", "too large to look through for your work".
QString words(const Finding& finding);

} // namespace WorkInside

} // namespace vellumtide
