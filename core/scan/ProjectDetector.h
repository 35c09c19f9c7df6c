#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// What makes a folder a project: marker files among its entries.
namespace ProjectDetector {

// The fixed marker names. Besides these, every name ending in ".xcodeproj" or ".xcworkspace" is a marker.
const QSet<QString>& markerNames();

bool isMarker(const QString& name);

// The markers among one folder's entry names, sorted by plain string order ("." and capitals
// first). Empty when the folder is not a project.
QStringList markers(const QSet<QString>& names);

// Whether any of one folder's entry names is a marker: whether it is a project, without gathering the
// markers.
bool holdsMarker(const QSet<QString>& names);

// Whether the item at `path` is a folder (not a link to one) that is a project: a git repository or a
// folder holding a marker.
bool isProjectFolder(const QString& path);

// The project `folder` is or lies in: the folder itself, or the nearest folder above it that still lies in
// `home`; none when it is no project's. The home itself is never taken for one (a home kept in git is the
// user's dotfiles, not a project everything lies in).
std::optional<QString> enclosingProject(const QString& folder, const QString& home);

// The first project, by name, that is `folder` or lies at most `levels` folders below it (links not
// followed); none when there is none. Each folder read is one listing, so keep `levels` small where it
// runs on the window's thread.
std::optional<QString> projectNear(const QString& folder, int levels);

} // namespace ProjectDetector

} // namespace vellumtide
