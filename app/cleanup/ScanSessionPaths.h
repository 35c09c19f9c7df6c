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

// The folder holding `url`, standardised.
inline QString parentFolder(const QString& url)
{
    return QDir::cleanPath(url + QStringLiteral("/.."));
}

} // namespace mossgate::sessionpaths
