#pragma once

#include "scan/GlobalCacheEntry.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

namespace vellumtide {

// The fixed table of developer caches kept in a home folder. Never deletes and never measures.
namespace GlobalCacheCatalog {

// The caches whose folder exists under `home` (a link to a folder counts), in table order, each listed
// once. On freedesktop systems a cache missing from its table path is looked for where its tool keeps
// it there (pip in $XDG_CACHE_HOME/pip, the pnpm store in $XDG_DATA_HOME/pnpm/store, …), the
// variables read from `environment`; its id stays the table path. Safe on any thread; never fails.
QList<GlobalCacheEntry> entries(
    const QString& home, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace GlobalCacheCatalog

} // namespace vellumtide
