#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellumtide::StoredFile {

// Why a stored file could not be replaced. The old file is then byte-identical to what it was.
class WriteError : public Error {
public:
    WriteError(QString message, int code)
        : Error(std::move(message))
        , m_code(code)
    {
    }
    int code() const { return m_code; } // the errno value of the failed step
private:
    int m_code;
};

// The one write path for every file this program stores. Replaces the file at `path` by `contents` in
// one step (a reader sees the old or the new content, never a part), creating missing parent folders
// first. `what` names the file for the user ("the archive list"); a failure throws WriteError in words
// ("Not enough space to save the archive list. Nothing was changed.").
void write(const QString& path, const QByteArray& contents, const QString& what);

// Renames a stored file that failed to decode to "<path>.unreadable-<UTC time>" so that writing a new one
// loses nothing. Returns the new path, or nothing when there was no file or it could not be renamed.
std::optional<QString> setAside(const QString& path);

} // namespace vellumtide::StoredFile
