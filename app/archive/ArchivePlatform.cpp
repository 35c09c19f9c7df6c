#include "archive/ArchivePlatform.h"

#include "platform/SystemWorkspaceOpener.h"
#include "trash/TrashService.h"

namespace mossgate {

ArchivePlatform ArchivePlatform::standard()
{
    return { [] { return vellumtide::ExternalVolumes::current(); }, mossgate::chooseFolder,
        std::make_shared<SystemWorkspaceOpener>(),
        [] {
            // What a Trash batch cut short left goes with what archives left: records without their items.
            vellumtide::TrashService::removeRecordsWithoutItems();
            return vellumtide::CopiesInProgress().cleanUp();
        } };
}

} // namespace mossgate
