/*
 * Passes the fields of an OrganizeFolderRequest to the shared folder picker and returns its
 * answer.
 */
#include "organize/OrganizeFolderChooser.h"

#include "services/FolderPicker.h"

namespace mossgate {

std::optional<QString> chooseOrganizeFolder(QWidget* parent, const OrganizeFolderRequest& request)
{
    return chooseFolderIn(parent, request.message, request.prompt, request.startIn);
}

} // namespace mossgate
