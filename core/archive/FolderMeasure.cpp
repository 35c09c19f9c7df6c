#include "archive/FolderMeasure.h"

#include "archive/FolderCopy.h"
#include "archive/FolderWalk.h"

namespace vellumtide {

void FolderMeasure::count(const WalkItem& item)
{
    if (!FolderCopy::isCopied(item)) return;
    ++entries;
    if (!S_ISREG(item.info.st_mode)) return;
    ++files;
    bytes += item.info.st_size;
}

} // namespace vellumtide
