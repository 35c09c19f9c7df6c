#pragma once

#include <QSet>
#include <QString>

namespace vellumtide {

// Finds project folders scattered around the home folder.
namespace HomeProjectFinder {

// Folders directly in the home folder that belong to the desktop, not to projects: "Applications",
// "Library", "Movies", "Music", "Pictures", "Public". A scan of the home folder leaves them out too.
const QSet<QString>& topLevelSkippedNames();

} // namespace HomeProjectFinder

} // namespace vellumtide
