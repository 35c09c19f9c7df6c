#pragma once

#include "shell/FolderPicker.h"

#include "platform/ExternalVolumes.h"

#include <functional>
#include <memory>

namespace mossgate {

class WorkspaceOpener;

// What the archive menus and pages ask of the system: the mounted volumes (read off the main thread,
// since a dead mount can block), a folder from the user, and the file manager to show a copy in.
struct ArchivePlatform {
    std::function<QList<vellumtide::ExternalVolumes::Volume>()> volumes;
    PromptedFolderChooser chooseFolder;
    std::shared_ptr<WorkspaceOpener> opener;

    static ArchivePlatform standard();
};

} // namespace mossgate
