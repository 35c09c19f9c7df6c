#pragma once

#include "agents/ClaudeFolderMove.h"
#include "base/RecordMerge.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace vellumtide {

// The application's record of which project path each Claude Code history folder it moved now belongs
// to: a JSON object from projects folder name to project path. Session files keep the path they were
// recorded at; the reader falls back to this record once that path no longer names the folder.
struct ClaudeFolderLedger {
    using Map = QHash<QString, QString>;
    using Edit = std::function<void(Map&)>;

    QString url; // AgentLocations::claudeFolderLedger

    // The stored map; empty when the file is missing, unreadable, not JSON, not an object or holds a value
    // that is not a string. Never fails.
    Map load() const;

    // Reads the map, applies `edit` and writes the result back in one atomic replacement, creating the
    // folder when needed. A file that fails to decode is first renamed aside (StoredFile::setAside) so
    // that what it held is not lost. Updates within the process run one at a time, so two relinks never
    // drop each other's entries. A write that fails throws StoredFile::WriteError, the file unchanged.
    void update(const Edit& edit) const;

    // The entries of the ledger file `otherFile` (another place's) against this one's, by folder name;
    // with Mode::add, those this one lacks are added as update adds them. Throws as update does.
    RecordMerge::Outcome merge(const QString& otherFile, RecordMerge::Mode mode) const;

    // Takes one recorded move back out: the entry for `move.to` goes, `move.from` maps to `move.fromPath`
    // unless it kept an entry of its own (a folder shared with another path stays that path's).
    void revert(const ClaudeFolderMove& move) const;

    // The stored path for `folderName`, only while that path still encodes to the name exactly
    // (AgentRelinker::claudeProjectKey) and is absolute; a hand-edited or stale entry gives nothing.
    static std::optional<QString> path(const QString& folderName, const Map& map);
};

} // namespace vellumtide
