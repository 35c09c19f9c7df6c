#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The path forms the Android catalog compares in, shared by its parts.
namespace vellumtide::AndroidPaths {

// "." and ".." removed, no trailing '/'; links not resolved.
QString standardized(const QString& path);
// Every link resolved, then standardised; empty when the path does not resolve.
QString resolved(const QString& path);
// resolved(), or the standardised path itself when it does not resolve.
QString resolvedOrStandardized(const QString& path);
// The folder that holds `path`, standardised.
QString parentOf(const QString& path);
// The last component of `path`.
QString lastComponent(const QString& path);
// `path` + "/" + `name`.
QString joined(const QString& path, const QString& name);
// The item's own content-modification date, a final link not followed.
std::optional<QDateTime> modifiedAt(const QString& path);
// Ascending by Unicode scalar values after canonical normalisation: case-sensitive, capitals first.
bool scalarLess(const QString& a, const QString& b);

} // namespace vellumtide::AndroidPaths
