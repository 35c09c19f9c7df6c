#pragma once

#include "trash/FileHandle.h"
#include "trash/TrashService.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <variant>

#ifndef Q_OS_MACOS

namespace vellumtide::FreedesktopTrash {

// Why an item did not move: a line of the service's own, or the platform's error for the caller to
// word.
using Failure = std::variant<QString, TrashService::MoveError>;

// A folder opened once for a batch, from which the way to each item inside it is opened: a folder
// put at its path later does not change where the batch's items are taken from.
struct Anchor {
    FileHandle folder;
    QByteArray path; // absolute, without links
};

// The folder at `path` (absolute, without links), opened one folder at a time from "/" without
// following a link; an invalid handle when that fails.
Anchor anchorAt(const QByteArray& path);

// Moves the item at `physicalPath` (absolute, its folders without links when the caller checked it)
// to the Trash of its volume, as a batch of one (`Records`), its record written and synced first.
std::optional<Failure> move(const QByteArray& physicalPath, const std::optional<FileIdentity>& identity,
    const Anchor& anchor, const TrashService::RenameIntoTrash& rename, const QByteArray& nameInTrash = {});

// The records (info files) of a batch's items, each written in the Trash of its item's volume before it moves
// and made durable a run at a time (the run's written out at once, then each waited for and each Trash's info
// folder synced once, so that the file system commits them in one go), so that an item never sits in the
// Trash without the record of where it came from, and a batch cut short leaves at most the records of its
// last run without their items: each is listed first (RecordsInProgress), for the next start to remove.
// Items are known by the caller's key. A record whose item did not move is removed when this goes, and the
// folders that moved are added to each Trash's "directorysizes" cache, where one is kept, in one write.
class Records {
public:
    Records();
    ~Records();
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    // Writes the record of the item at `physicalPath`, under a free name (`nameInTrash` when one is given,
    // else the item's own, shortened where long, then numbered); why it could not be.
    std::optional<Failure> write(
        qsizetype key, const QByteArray& physicalPath, const QByteArray& nameInTrash);

    // Makes every record written since the last sync durable; the keys whose records could not be, with
    // why: those items must not move.
    QList<std::pair<qsizetype, Failure>> sync();
    // Reads the mount table the next moves are checked against (a file system mounted at or inside an item,
    // the volume an item lies on): right before a run's moves, once for the run.
    void readMounts();

    // Whether the item's record was written (and not dropped since).
    bool holds(qsizetype key) const;

    // Whether the Trash the item's record lies in keeps a "directorysizes" cache (its size is wanted).
    bool keepsSizes(qsizetype key) const;
    // The size of the item, measured before it moves, for that cache.
    void noteSize(qsizetype key, qint64 bytes);

    // Moves the item whose record was written and synced by handle: its folders are opened one at a time,
    // from `anchor` for an item inside it, else from "/", without following a link; the item is checked
    // against `identity` when one is given and refused when a file system is mounted at or inside it; then
    // it is renamed under its record's name with `rename` (under the next free name, with a record of its
    // own synced first, should that name be taken meanwhile), and what landed in the Trash is compared with
    // the item that was checked: another one is put back and fails. Mounts are as `readMounts` last read
    // them.
    std::optional<Failure> move(qsizetype key, const QByteArray& physicalPath,
        const std::optional<FileIdentity>& identity, const Anchor& anchor,
        const TrashService::RenameIntoTrash& rename);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace vellumtide::FreedesktopTrash

#endif
