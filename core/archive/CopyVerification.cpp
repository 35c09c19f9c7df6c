#include "archive/CopyVerification.h"

#include "archive/ArchiveService.h"
#include "archive/FolderCopy.h"
#include "archive/FolderWalk.h"

#include <algorithm>
#include <sys/stat.h>

namespace vellumtide::CopyVerification {

namespace {

// The items a copy keeps, by name, so that two listings can be compared side by side.
std::vector<WalkItem> sortedItems(OpenFolder& folder)
{
    std::vector<WalkItem> items = folder.items();
    std::erase_if(items, [](const WalkItem& item) { return !FolderCopy::isCopied(item); });
    std::sort(items.begin(), items.end(),
        [](const WalkItem& a, const WalkItem& b) { return a.relativePath < b.relativePath; });
    return items;
}

bool sameItem(const WalkItem& original, const WalkItem& copied)
{
    const mode_t type = copied.info.st_mode & S_IFMT;
    if (original.relativePath != copied.relativePath || (original.info.st_mode & S_IFMT) != type)
        return false;
    if (type == S_IFREG) return original.info.st_size == copied.info.st_size;
    if (type == S_IFLNK) return FolderWalk::linkText(original) == FolderWalk::linkText(copied);
    return true;
}

// Both trees in one pass; stops at the first difference.
struct Comparison {
    const DirectoryOpener& opener;
    FolderMeasure copied;

    bool folders(OpenFolder& original, OpenFolder& copy)
    {
        const std::vector<WalkItem> originals = sortedItems(original);
        const std::vector<WalkItem> copies = sortedItems(copy);
        if (originals.size() != copies.size()) return false;
        for (size_t i = 0; i < copies.size(); ++i) {
            if (!sameItem(originals[i], copies[i])) return false;
            copied.count(copies[i]);
            if (!copies[i].isFolder()) continue;
            OpenFolder originalChild = original.child(originals[i], opener);
            OpenFolder copyChild = copy.child(copies[i], opener);
            if (!folders(originalChild, copyChild)) return false;
        }
        return true;
    }
};

} // namespace

Outcome compare(const QString& source, const QString& copy, const DirectoryOpener& opener)
{
    OpenFolder original = OpenFolder::root(source, opener);
    OpenFolder copied = OpenFolder::root(copy, opener);
    Comparison comparison { opener, {} };
    if (comparison.folders(original, copied)) return { comparison.copied, true };
    return { ArchiveService::measure(copy, {}, opener), false };
}

} // namespace vellumtide::CopyVerification
