#pragma once

#include "archive/ArchiveEvent.h"
#include "archive/DestinationDrive.h"
#include "archive/KeptBeside.h"
#include "archive/KeptModes.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace vellumtide {

// Where a restore takes the permissions and links of an archived copy from: the copy itself, on a
// drive that keeps them; the list beside it, where the archive's drive kept none; or, for a copy on
// such a drive with no list (archived before lists were kept), nowhere: its items then get the
// user's defaults, never the drive's.
struct ArchivedModes {
    std::optional<KeptModes> list;
    bool unknown = false;

    // Where no list lies beside the copy (at `list`), what the archive's record says of it: a drive that
    // kept everything, so the copy's own permissions and links are the project's; or a list that was kept
    // and is gone, which throws Error in words, as nothing else knows what it held. Nothing when the record
    // says nothing (it was written before the record told), and only then is the drive asked.
    static std::optional<ArchivedModes> withoutList(
        const std::optional<KeptBeside>& recorded, const QString& list);

    // Whether the modes the archived copy shows are not the project's, so that a copy must set none.
    bool fromElsewhere() const { return list || unknown; }

    // Gives the restored copy at `folder` (on `drive`) its permissions and links from the list, or the
    // defaults, and proves them; nothing when they come with the copy. Throws Error in words.
    void putBack(const QString& folder, const DestinationDrive& drive, std::stop_token stop) const;

    // The restore's Finished for the copy at `where` on `drive`, `linksLeftOut` of the copy's own
    // links not held there.
    ArchiveEvents::Finished finished(
        const QString& where, const DestinationDrive& drive, qint64 linksLeftOut) const;
};

} // namespace vellumtide
