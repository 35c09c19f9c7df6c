#pragma once

#include <QString>

// Builds installed-application fixtures: bundles with an Info.plist, and freedesktop desktop entries.
namespace testsupport {

enum class PlistFormat { xml, binary };

// Creates <folder>/<name>/Contents/Info.plist declaring the bundle identifier; returns the bundle path.
QString writeBundle(const QString& folder, const QString& name, const QString& bundleIdentifier,
    PlistFormat format = PlistFormat::xml);

// Writes <folder>/<desktopId> with the given contents; returns its path.
QString writeDesktopEntry(const QString& folder, const QString& desktopId, const QByteArray& contents);

// A launchable application entry with the given Exec line.
QByteArray applicationEntry(const QString& exec);

} // namespace testsupport
