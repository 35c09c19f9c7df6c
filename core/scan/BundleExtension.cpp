/*
 * Tells package folders from plain ones by looking up the text after the last dot in a fixed set
 * of extensions.
 */
#include "scan/BundleExtension.h"

#include <QSet>

namespace vellumtide::BundleExtension {

namespace {
const QSet<QString>& packageExtensions()
{
    // Entries must be in lower case, since isPackage() lowers the extension before the lookup:
    // "Demo.App" is found as "app", while an entry "App" would never match.
    static const QSet<QString> extensions {
        QStringLiteral("app"),
        QStringLiteral("appex"),
        QStringLiteral("bundle"),
        QStringLiteral("component"),
        QStringLiteral("docset"),
        QStringLiteral("dsym"),
        QStringLiteral("framework"),
        QStringLiteral("kext"),
        QStringLiteral("mdimporter"),
        QStringLiteral("mpkg"),
        QStringLiteral("photoslibrary"),
        QStringLiteral("pkg"),
        QStringLiteral("playground"),
        QStringLiteral("plugin"),
        QStringLiteral("prefpane"),
        QStringLiteral("qlgenerator"),
        QStringLiteral("rtfd"),
        QStringLiteral("saver"),
        QStringLiteral("xcarchive"),
        QStringLiteral("xcodeproj"),
        QStringLiteral("xcworkspace"),
        QStringLiteral("xpc"),
    };
    return extensions;
}
} // namespace

bool isPackage(const QString& folderName)
{
    const qsizetype dot = folderName.lastIndexOf(QLatin1Char('.'));
    // No dot gives -1, and a trailing dot as in "notes." leaves no extension; neither is a
    // package.
    if (dot < 0 || dot == folderName.size() - 1) return false;
    return packageExtensions().contains(folderName.mid(dot + 1).toLower());
}

} // namespace vellumtide::BundleExtension
