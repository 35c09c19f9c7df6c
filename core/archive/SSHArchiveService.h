#pragma once

#include "archive/ArchiveEvent.h"
#include "archive/ArchiveService.h"
#include "archive/CopiesInProgress.h"
#include "archive/SshConnection.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

namespace vellumtide {

class ArchiveTask;

// Archives a project folder to a folder on an SSH server (one tar stream through ssh, no archive file
// anywhere), and restores it from there. The copy lands under a hidden name beside its final place and
// is renamed into place only when it is proved whole. User, host, remote folder and folder name are checked
// before anything runs: a refusal is the run's one Failed event.
namespace SSHArchiveService {

// What a test changes of a run: where it ends, as a kill or a lost connection would, and how long the
// server may stay silent before the run gives up on it.
struct Seams {
    // Called as each step has been taken: an archive's "proved", "placing recorded", "server answered"
    // once the server's renaming command has ended, "looked at", "trashed"; a restore's "proved",
    // "placing recorded", "copy placed", "looked at" and "restored" once its record is marked.
    std::function<void(const char* step)> afterStep;
    // The step of the server's renaming command after which it ends, as though the connection were
    // lost there ("copy placed", "list placed", "folder removed", "synced"); none when empty.
    QString serverEndsAfter;
    int silence = SshConnection::defaultSilence; // seconds (SshConnection)
};

// Copies `folder` to `basePath`/<its name> on `host` as `user`, has `record` write the archive down,
// then moves `folder` to the Trash. The hidden copy is recorded in `copies` while it exists; the source
// is hashed while it is sent, the server hashes the copy, and the two digests must agree before the
// copy takes its name. Where the copy is to be named, with its list and its original, is written into
// `copies` before the first rename on the server and stays there until the archive is recorded and the
// original gone, so that a run cut short at any step is finished or taken back at the next start
// (CopiesInProgress::cleanUp). Progress tells the bytes sent so far as they go. Finished names the copy
// as user@host:<remote folder>; a server that stops answering fails the run within its silence.
std::shared_ptr<ArchiveTask> archive(const QString& folder, const QString& user, const QString& host,
    const QString& basePath, ArchiveEventSink sink, const CopiesInProgress& copies = {},
    RecordArchive record = {}, const Seams& seams = {});

// Copies `basePath`/`name` on `host` into `destination`; the server's copy is never changed. The server
// lists the archive first, without following a link in its place, and the listing must be what the
// record proved before anything is sent. Only the folder `name` is taken from the stream, into a hidden
// folder recorded in `copies`; the restored copy is read back and compared with the server's digest of
// the archive, and item by item with what the record proved, before it takes its name.
// Finished gives the restored folder's local path.
// `recorded` is what the archive's record says its list beside the copy keeps, when it says so. Once
// the copy bears its name, the record `record` (when given) of the archive list beside `copies` is
// marked restored there before the copy is forgotten, as a local restore does (ArchiveService::restore).
std::shared_ptr<ArchiveTask> restore(const QString& user, const QString& host, const QString& basePath,
    const QString& name, const QString& destination, ArchiveEventSink sink,
    const CopiesInProgress& copies = {}, const std::optional<KeptBeside>& recorded = {},
    const QUuid& record = {}, const Seams& seams = {});

// A remote path as one word for the remote shell: single-quoted, with a leading "~" or "~/" turned
// into "$HOME" so the server's shell expands it.
QString shellQuote(const QString& path);

// The remote command that removes `quoted` (a path or a variable, quoted for the remote shell), a hidden
// copy of this program's own: its owner first gets read, write and search permission on every folder of
// it, as a copy of a read-only folder is read-only too, never through a link.
QString removalCommand(const QString& quoted);

// Whether `name` can stand for one folder inside another: not empty, ".", "..", and without '/' or
// control characters.
bool isUsableFolderName(const QString& name);

} // namespace SSHArchiveService

} // namespace vellumtide
