#pragma once

#include "scan/GlobalCacheEntry.h"

#include <QList>
#include <QString>

namespace vellumtide {

// The fixed table of developer caches kept in a home folder. Never deletes and never measures.
namespace GlobalCacheCatalog {

// The caches whose folder exists under `home` (a link to a folder counts), in table order. Safe on
// any thread; never fails.
QList<GlobalCacheEntry> entries(const QString& home);

} // namespace GlobalCacheCatalog

} // namespace vellumtide
