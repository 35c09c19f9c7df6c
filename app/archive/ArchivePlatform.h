#pragma once

#include "services/FolderPicker.h"

#include "archive/CopiesInProgress.h"
#include "platform/ExternalVolumes.h"

#include <functional>
#include <memory>

namespace mossgate {

class WorkspaceOpener;

// What the archive menus and pages ask of the system: the mounted volumes (read off the main thread,
// since a dead mount can block), a folder from the user, the file manager to show a copy in, and the
// removal of the hidden copies that interrupted archives left, and of the Trash records that batches cut
// short left without their items (run off the main thread at start-up).
struct ArchivePlatform {
    std::function<QList<vellumtide::ExternalVolumes::Volume>()> volumes;
    PromptedFolderChooser chooseFolder;
    std::shared_ptr<WorkspaceOpener> opener;
    std::function<vellumtide::CopiesInProgress::Cleanup()> cleanUpInterrupted = {};

    static ArchivePlatform standard();
};

} // namespace mossgate
