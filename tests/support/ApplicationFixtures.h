#pragma once

#include <QList>
#include <QString>

#include <utility>

// Builds installed-application fixtures: bundles with an Info.plist, and freedesktop desktop entries.
namespace testsupport {

enum class PlistFormat { xml, binary };

// Creates <folder>/<name>/Contents/Info.plist declaring the bundle identifier; returns the bundle path.
QString writeBundle(const QString& folder, const QString& name, const QString& bundleIdentifier,
    PlistFormat format = PlistFormat::xml);

// Writes <bundle>/Contents/Info.plist holding these string keys, in order; returns the bundle path.
QString writeInfoPlist(const QString& bundle, const QList<std::pair<QString, QString>>& strings,
    PlistFormat format = PlistFormat::xml);

// Writes <folder>/<desktopId> with the given contents; returns its path.
QString writeDesktopEntry(const QString& folder, const QString& desktopId, const QByteArray& contents);

// A launchable application entry with the given Exec line.
QByteArray applicationEntry(const QString& exec);

} // namespace testsupport
