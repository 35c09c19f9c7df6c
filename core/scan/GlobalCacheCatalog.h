#pragma once

#include "scan/GlobalCacheEntry.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace vellumtide {

// The fixed table of developer caches kept in a home folder. Never deletes and never measures.
namespace GlobalCacheCatalog {

// The caches whose folder exists under `home` (a link to a folder counts), in table order, each listed
// once. On freedesktop systems a cache missing from its table path is looked for where its tool keeps
// it there (pip in $XDG_CACHE_HOME/pip, the pnpm store in $XDG_DATA_HOME/pnpm/store, …), the
// variables read from `environment`; its id stays the table path. Each entry says why it is left alone,
// if it is (see `whyLeftAlone`), with `projectsFolder` the folder the scanner knows projects in. Safe on
// any thread; never fails; reads a few folders of each linked cache.
QList<GlobalCacheEntry> entries(const QString& home,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    const std::optional<QString>& projectsFolder = std::nullopt);

// Why the cache is never measured, ticked or cleared, as the disk is now; nothing when it may be cleared.
// A cache folder that is no link is its cache's own, inside the home folder. Where a cache is a link (or
// lies under a linked folder), the folder it leads to is its own only when it lies in the home folder,
// holds at least one entry of that cache's own layout (the npm cache's `content-v2`, Gradle's
// `modules-2`, …), holds nothing its tool does not make (a note, a folder of photos) and is none of the
// folders that are never a cache's: the home or a folder above it, a folder the user made in the home, the
// projects folder, a folder scanned for projects (`ScannedFolders`), a project, or a folder holding one of
// them or the link. The words say where the cache leads.
std::optional<QString> whyLeftAlone(const GlobalCacheEntry& entry, const QString& home,
    const std::optional<QString>& projectsFolder = std::nullopt);

} // namespace GlobalCacheCatalog

} // namespace vellumtide
