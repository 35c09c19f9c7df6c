#pragma once

#include <QDir>
#include <QString>

namespace mossgate::sessionpaths {

// The path of a file URL as the session compares it: without the trailing '/' that marks a folder.
inline QString pathOf(const QString& url)
{
    if (url.size() > 1 && url.endsWith(u'/')) return url.chopped(1);
    return url;
}

// True when `path` lies below `folder`: /a/bc does not lie inside /a/b.
inline bool liesInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == u'/';
}

// True when `path` lies inside one of `folders`; looks up each folder on the way to `path` rather than
// comparing it with every folder. `Folders` is any set or map of paths with contains().
template <typename Folders> bool liesInsideAny(const QString& path, const Folders& folders)
{
    for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/', slash - 1))
        if (folders.contains(path.left(slash))) return true;
    return false;
}

template <typename Folders> bool isAtOrInside(const QString& path, const Folders& folders)
{
    return folders.contains(path) || liesInsideAny(path, folders);
}

// The folder holding `url`, standardised.
inline QString parentFolder(const QString& url)
{
    return QDir::cleanPath(url + QStringLiteral("/.."));
}

} // namespace mossgate::sessionpaths
