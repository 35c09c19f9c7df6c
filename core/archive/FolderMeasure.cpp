/*
 * Tallies walked items one at a time; a file with two names adds its bytes under both.
 */
#include "archive/FolderMeasure.h"

#include "archive/FolderWalk.h"

namespace vellumtide {

void FolderMeasure::count(const WalkItem& item, const DestinationDrive& drive)
{
    if (!drive.holds(item)) return;
    ++entries;
    if (S_ISLNK(item.info.st_mode)) ++links;
    if (!S_ISREG(item.info.st_mode)) return;
    ++files;
    bytes += item.info.st_size;
}

} // namespace vellumtide
