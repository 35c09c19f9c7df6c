#pragma once

#include "scan/GlobalCacheEntry.h"
#include "trash/TrashOutcome.h"
#include "trash/TrashService.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// Moves global caches to the Trash, never anything outside the home folder they belong to.
namespace GlobalCacheClearing {

// Clears each cache, in order, each only while `GlobalCacheCatalog::whyLeftAlone` finds nothing against
// it on the disk as it is now (with `projectsFolder` the folder the scanner knows projects in):
// - a cache folder that is no link goes to the Trash whole, as the Trash service moves any item;
// - a cache that is a symbolic link or lies under a linked folder (a cache kept on another disk) keeps the
//   user's link and the folder it leads to: what that folder holds goes to the Trash instead, so the tool
//   finds its cache where the user put it. It is cleared only while the link is the file found and still
//   leads where it led then.
// A cache whose contents all went (or that held nothing) is in `trashed` under its URL. A cache refused
// or gone is in `failures` under its URL, in a cache's words; of a linked cache's contents, each thing
// that went is in `trashed` and each that did not in `failures`, under its own path, when not all went.
// Never throws; blocks while the file system works, so never call it on the main thread.
TrashOutcome clear(const QList<GlobalCacheEntry>& caches, const QString& home,
    const std::optional<QString>& projectsFolder = std::nullopt, const TrashService::Steps& steps = {});

// Why a thing inside a linked cache's folder that leads outside that folder is not moved.
QString leadsOutsideTheCache();

} // namespace GlobalCacheClearing

} // namespace vellumtide
