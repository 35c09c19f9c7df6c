#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace mossgate {

// The folder choosers of the Organize views: the destination, a folder added by hand, and where lost
// history lives now. Views hold the chooser as an OrganizeFolderChooser so that tests can answer in
// place of the dialog.
struct OrganizeFolderRequest {
    QString startIn;
    QString prompt; // the confirm button's text
    QString message;

    bool operator==(const OrganizeFolderRequest&) const = default;
};

// The chosen folder's path, or nothing when the user cancels.
using OrganizeFolderChooser
    = std::function<std::optional<QString>(QWidget* parent, const OrganizeFolderRequest& request)>;

// The program's folder chooser (`chooseFolderIn`), modal over `parent`: a drive that does not answer never
// holds the window.
std::optional<QString> chooseOrganizeFolder(QWidget* parent, const OrganizeFolderRequest& request);

} // namespace mossgate
