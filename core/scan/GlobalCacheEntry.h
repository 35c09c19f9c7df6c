#pragma once

#include "scan/FileIdentity.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// One developer cache in the home folder that its tool rebuilds or downloads again on demand.
struct GlobalCacheEntry {
    // The cache's path relative to the home folder; the identity used for selection and sizes.
    QString id;
    QString name;
    // The folder found: the home folder with `id` appended, or this platform's own place for the same
    // cache when that one is missing. It may be a symbolic link to a folder elsewhere (a user who keeps
    // the cache on another disk): see `linkTarget`.
    QString url;
    // One sentence on what the cache holds and how it comes back.
    QString detail;
    // Where the cache was found, as the user reads it: "~/" and its path in the home folder, or its
    // full path when it lies outside the home; for a link, followed by " → " and the folder it leads to.
    QString shownPath;
    // Which file was at `url` when the cache was found (the link itself for a link): only that one is
    // ever moved to the Trash.
    std::optional<FileIdentity> identity = std::nullopt;
    // When `url` is a symbolic link or lies under a linked folder of the home, the canonical path of the
    // folder it led to when the cache was found: the cache's data is there, so that folder is measured and
    // emptied, and the user's link stays.
    std::optional<QString> linkTarget = std::nullopt;
    // Why the cache is left alone, when the folder its data lies in can't be trusted to be the cache's (a
    // link to the projects folder, a folder in the user's Documents) or nothing in it is its tool's own: the
    // cache is then never measured, ticked, counted in a total or cleared.
    std::optional<QString> leftAlone = std::nullopt;
    // The units its tool made, as they were listed: the top entries of the cache's folder, or for Maven the
    // version folders it downloaded. Only these are measured and cleared, one by one. None: the cache is
    // empty, with nothing to clear.
    QStringList ownEntries = {};
    // What stays whenever the cache is cleared, in words ("notes.md (not this cache's own)"; "com/me/lib/1.0
    // (installed locally, never downloaded)"); empty when nothing does.
    QString kept = {};

    bool operator==(const GlobalCacheEntry&) const = default;
};

size_t qHash(const GlobalCacheEntry& entry, size_t seed = 0);

} // namespace vellumtide
