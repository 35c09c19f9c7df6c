#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vellumtide {

// The freedesktop base folders of one home folder. A variable that is unset, empty or relative counts as
// unset, as the base-directory rules ask, so a stray relative value never points into the working folder.
struct XdgFolders {
    QString cacheHome; // $XDG_CACHE_HOME, else <home>/.cache
    QString dataHome; // $XDG_DATA_HOME, else <home>/.local/share
    QString configHome; // $XDG_CONFIG_HOME, else <home>/.config
    QStringList dataDirs; // the absolute entries of $XDG_DATA_DIRS, else /usr/local/share and /usr/share
    QStringList configDirs; // the absolute entries of $XDG_CONFIG_DIRS, else /etc/xdg

    bool operator==(const XdgFolders&) const = default;

    // The folders of `home` under `environment`; every path is cleaned.
    static XdgFolders of(const QString& home, const QProcessEnvironment& environment);
};

} // namespace vellumtide
