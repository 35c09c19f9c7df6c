#pragma once

#include "support/FuzzCheck.h"

#include <QDir>
#include <QString>

namespace mossgate::fuzz {

// A record reader's promise for each path it names: below the folder the record describes, plain.
inline void requireBelow(const QString& path)
{
    require(!path.isEmpty() && !path.startsWith(u'/'), "a named path is relative and not empty");
    require(QDir::cleanPath(path) == path, "a named path is plain");
    require(
        path != QLatin1String("..") && !path.startsWith(QLatin1String("../")), "a named path stays below");
}

template <typename Paths> void requireEachBelow(const Paths& paths)
{
    for (const QString& path : paths)
        requireBelow(path);
}

} // namespace mossgate::fuzz
