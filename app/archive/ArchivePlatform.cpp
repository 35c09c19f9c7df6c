#include "archive/ArchivePlatform.h"

#include "platform/SystemWorkspaceOpener.h"

namespace mossgate {

ArchivePlatform ArchivePlatform::standard()
{
    return { [] { return vellumtide::ExternalVolumes::current(); }, mossgate::chooseFolder,
        std::make_shared<SystemWorkspaceOpener>(), [] { return vellumtide::CopiesInProgress().cleanUp(); } };
}

} // namespace mossgate
