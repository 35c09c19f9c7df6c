#pragma once

#include "base/Error.h"
#include "base/FileLock.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>

namespace vellumtide {
class Descriptor;
}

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

// The system calls a write makes, replaceable so that tests can make one of them fail as a full disk
// or a folder that refuses a new file would. Each behaves as its POSIX namesake: -1 with errno set
// when it fails.
struct SystemCalls {
    std::function<int(int folder, const char* name, int flags, mode_t mode)> openat;
    std::function<ssize_t(int fd, const char* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(int folder, const char* from, const char* to)> rename;

    static SystemCalls system();
};

// The one write path for every file this program stores. Replaces the file at `path` by `contents` in
// one step (a reader sees the old or the new content, never a part), creating missing parent folders
// first: the new content goes to a fresh file beside the old one, every write and the close checked,
// synced, renamed over the old file, and the folder synced. The new file keeps the old one's mode and
// owner; a link at `path` keeps pointing at the file it names, which is replaced. `what` names the
// file for the user ("the archive list"); a failure throws WriteError in words ("Not enough space to
// save the archive list. Nothing was changed.") and leaves no trace beside the old file.
// The one exception is the last step: when the folder cannot be synced after the rename, the new file
// is already in place and stays (the old one is gone), and WriteError says "Could not confirm that the
// archive list was saved (…)." — the new content is there to read, but a crash before the folder
// reaches the disk may bring the old file back.
void write(const QString& path, const QByteArray& contents, const QString& what);
void write(const QString& path, const QByteArray& contents, const QString& what, const SystemCalls& calls);

// The error that a write of `what` which failed with the errno value `code` throws, for a step that
// must fail as a write of the file would (one made before the file is written).
WriteError unchanged(const QString& what, int code);

// Writes `contents` to the open file `fd`, every write checked, then syncs and closes it (closed
// whatever happens): 0 when all of it is on the disk, else the errno value of the first failed step.
// For a file that must be made in place (exclusively) rather than replace another one.
int writeAndClose(int fd, const QByteArray& contents, const SystemCalls& calls = SystemCalls::system());

// Writes the entries of `folder` (a new name, a rename) to its disk, so that they outlast a crash:
// 0, or the errno value of the open or the fsync that failed. The one folder sync of every writer.
int syncFolder(const QString& folder, const SystemCalls& calls = SystemCalls::system());
// The same for a folder already open, for a writer that must sync the very folder it wrote in rather
// than whatever stands at its path by now.
int syncFolder(const Descriptor& folder, const SystemCalls& calls = SystemCalls::system());

// The whole content of the file at `path`; nothing when it cannot be opened or read.
std::optional<QByteArray> contents(const QString& path);
// Reads the open file `fd` to its end into `contents`, every read checked: 0, or the errno value of the
// read that failed. For a reader that opens the file itself (never following a link) and tells why.
// Where `most` is given, it stops once it holds that many bytes.
int readAll(int fd, QByteArray& contents, std::optional<qint64> most = std::nullopt);

// Renames a stored file that failed to decode to "<path>.unreadable-<UTC time>" (with "-<n>" after it
// when that name is taken) so that writing a new one loses nothing, nor replaces an earlier one. Returns
// the new path, or nothing when there was no file or it could not be renamed.
std::optional<QString> setAside(const QString& path);

// Renames `from` to `to` unless something is at `to`, which is never replaced (renameExclusively): 0, or
// the errno value (EEXIST when `to` was taken).
int renameWithoutReplacing(const QString& from, const QString& to);

// The lock that every read-change-write of the stored file at `path` holds ("<path>.lock" beside it,
// its folder made when missing), so that two processes, or two threads, never drop each other's
// changes: waits while another holds it, at most `limit` when one is given. Throws the WriteError of
// `what` when it can't be taken, and one that says another process is changing it once the limit passed.
FileLock lockForUpdate(
    const QString& path, const QString& what, std::optional<std::chrono::milliseconds> limit = std::nullopt);

// The read-change-write of a store that loads into a `Loaded` with a list `list` and saves that list:
// under the store's update lock (waited for at most `limit`, when given), it loads, lets `edit` change
// the list, saves it and returns what was saved. Throws what the lock or the save throws; the file then
// stays as it was.
template <typename Store, typename Loaded, typename List>
Loaded update(const Store& store, const QString& what, List Loaded::*list,
    const std::function<void(List&)>& edit, std::optional<std::chrono::milliseconds> limit = std::nullopt)
{
    const FileLock lock = lockForUpdate(store.url, what, limit);
    Loaded loaded = store.load();
    edit(loaded.*list);
    store.save(loaded.*list);
    return loaded;
}

} // namespace vellumtide::StoredFile
