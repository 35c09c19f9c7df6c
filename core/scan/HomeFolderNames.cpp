/*
 * Builds one constant set of folder names on the first call and hands every caller a reference to
 * it.
 */
#include "scan/HomeFolderNames.h"

namespace vellumtide::HomeFolderNames {

const QSet<QString>& topLevelSkippedNames()
{
    static const QSet<QString> names { QStringLiteral("Applications"), QStringLiteral("Library"),
        QStringLiteral("Movies"), QStringLiteral("Music"), QStringLiteral("Pictures"),
        QStringLiteral("Public") };
    return names;
}

} // namespace vellumtide::HomeFolderNames
