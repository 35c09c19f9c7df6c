#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>

namespace vellumtide {

// The user's own folders of the desktop (Desktop, Documents, Downloads, Music, Pictures, Videos, Public,
// Templates).
struct XdgUserFolder {
    QString name; // "Documents": what the user calls it
    QString path; // cleaned, links not resolved

    bool operator==(const XdgUserFolder&) const = default;
};

namespace XdgUserFolders {

// Each user folder of `home` where $XDG_CONFIG_HOME/user-dirs.dirs puts it, and also at its usual name in
// the home folder, since a renamed folder often stays where it was. A line that names the home folder
// itself (how a folder is turned off) or a relative path names none.
QList<XdgUserFolder> of(const QString& home, const QProcessEnvironment& environment);

} // namespace XdgUserFolders

} // namespace vellumtide
