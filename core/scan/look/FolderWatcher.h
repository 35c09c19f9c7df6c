#pragma once

#include "scan/look/FolderLook.h"

#include <optional>

namespace vellumtide {

// What rides on a walk that lists folders for a purpose of its own (the size walk): it is shown each folder
// the walk lists below the one it watches, whole, and told of each the walk could not list, so that it
// learns what a FolderLook of its own would show it without listing anything again. The walk may call it
// from several threads at once and in any order; each folder's `order` says where it stands in a
// FolderLook's order.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    // `folder` was listed to the end (its entries typed). Only `enter` asks for its subfolders.
    virtual FolderLook::Step listed(const FolderLook::Folder& folder) = 0;

    // Whether to show the subfolder `subfolder` of a folder it entered, and the marks it carries (the
    // parent's are kept); nothing leaves it out, with everything below it.
    virtual std::optional<unsigned> enter(const FolderLook::Folder& parent, const DirectoryEntry& subfolder)
        = 0;

    // The walk could not list `folder` (no entries): `unreadable`, or `mount` for another disk mounted there.
    virtual void missed(FolderLook::End why, const FolderLook::Folder& folder) = 0;
};

} // namespace vellumtide
