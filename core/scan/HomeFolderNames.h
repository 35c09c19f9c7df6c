#pragma once

#include <QSet>
#include <QString>

namespace vellumtide {

// Names of the home folder's own top-level folders, shared by the home scan and the search for projects
// scattered around the home folder.
namespace HomeFolderNames {

// Folders directly in the home folder that belong to the desktop, not to projects: "Applications",
// "Library", "Movies", "Music", "Pictures", "Public". A scan of the home folder leaves them out too.
const QSet<QString>& topLevelSkippedNames();

} // namespace HomeFolderNames

} // namespace vellumtide
