#pragma once

#include "scan/GlobalCacheEntry.h"
#include "scan/GlobalCacheOwnership.h"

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
// if it is, which of its entries are its tool's own and which stay (see `examine`), with `projectsFolder`
// the folder the scanner knows projects in. Safe on any thread; never fails; reads each cache's folder
// through its tool's entries, so call it off the window's thread.
QList<GlobalCacheEntry> entries(const QString& home,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    const std::optional<QString>& projectsFolder = std::nullopt);

// What the cache's folder holds, as the disk is now: why the cache is left alone, if it is, and its entries
// sorted into its tool's own and those that stay (see GlobalCacheOwnership::sort).
struct Examination {
    std::optional<QString> leftAlone;
    GlobalCacheOwnership::Sorting sorting;
};

// Looks at the folder the cache's data lies in (where a link leads), inside the home or anywhere else. It is
// left alone, unread, where it is, holds or lies in one of the folders a user keeps (the home or a folder
// above it, a user folder, the projects folder of the settings or `projectsFolder`, a folder scanned for
// projects) or in a project, where it holds the cache's own link, or where it is a folder the user made in
// the home; and, once read, where it holds something but nothing its tool names, or none of the entries
// only that tool lays out. The words name the folder. Blocks while it reads the folder and looks through
// its tool's entries for the user's work (see GlobalCacheOwnership::sort).
Examination examine(const GlobalCacheEntry& entry, const QString& home,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    const std::optional<QString>& projectsFolder = std::nullopt);

// Why the cache is never measured, ticked or cleared, as the disk is now (see `examine`); nothing when it
// may be cleared.
std::optional<QString> whyLeftAlone(const GlobalCacheEntry& entry, const QString& home,
    const std::optional<QString>& projectsFolder = std::nullopt,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace GlobalCacheCatalog

} // namespace vellumtide
