#pragma once

#include "scan/GlobalCacheEntry.h"
#include "trash/TrashOutcome.h"
#include "trash/TrashService.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace vellumtide {

// Moves what global caches hold to the Trash, only what each cache's tool made.
namespace GlobalCacheClearing {

// Clears each cache, in order, each only while `GlobalCacheCatalog::examine` finds nothing against it on
// the disk as it is now (with `projectsFolder` the folder the scanner knows projects in, and `environment`
// the one the user folders are read from). The cache's folder stays, and so does a link to it: the entries
// its tool made go to the Trash one by one, each into the Trash of the disk it lies on, and every other
// entry stays where it is (a note, a repository, a mount, a link leading out). A cache is cleared only while
// its folder (or link) is the file found and still leads where it led then.
// A cache whose own entries all went (or that held none) is in `trashed` under its URL. A cache refused
// or gone is in `failures` under its URL, in a cache's words; of its own entries, each that went is in
// `trashed` and each that did not in `failures`, under its own path, when not all went. A listed own entry
// that the look now keeps (a repository made inside it since the listing) is one that did not go; the
// entries that went beside it are then measured right before they move (`measured`, by path).
// Never throws; blocks while the file system works, so never call it on the main thread.
TrashOutcome clear(const QList<GlobalCacheEntry>& caches, const QString& home,
    const std::optional<QString>& projectsFolder = std::nullopt, const TrashService::Steps& steps = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Why a thing inside a linked cache's folder that leads outside that folder is not moved.
QString leadsOutsideTheCache();

} // namespace GlobalCacheClearing

} // namespace vellumtide
