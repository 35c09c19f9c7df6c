#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellumtide::StoredFile {

// Replaces the file at `path` by `contents` in one step (a reader sees the old or the new content, never a
// part), creating missing parent folders first. False when it could not; the old file then stays as it was.
bool writeAtomically(const QString& path, const QByteArray& contents);

// Renames a stored file that failed to decode to "<path>.unreadable-<UTC time>" so that writing a new one
// loses nothing. Returns the new path, or nothing when there was no file or it could not be renamed.
std::optional<QString> setAside(const QString& path);

} // namespace vellumtide::StoredFile
