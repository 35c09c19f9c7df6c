#pragma once

#include "cleanup/SidebarSelection.h"
#include "shell/SystemRow.h"

namespace mossgate {

class AppModels;

// The rows of the sidebar's feature pages, each a SystemRow with a fixed symbol and title, a subtitle that
// tells its feature's state in a few words and the disk space the feature accounts for.
namespace SidebarRow {

// The row of a page (any selection kind but `project`), read from the models now.
SystemRow of(SidebarSelection::Kind page, const AppModels& models);

} // namespace SidebarRow

} // namespace mossgate
