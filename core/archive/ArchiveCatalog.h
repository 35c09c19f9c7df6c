#pragma once

#include "archive/ArchiveRecord.h"
#include "base/RecordMerge.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace vellumtide {

// The record of every archive, one JSON file read and written whole ("archive-catalog.json" in the
// application-support folder). For SSH archives it is the only note of where a project went, so a
// file that does not decode is never overwritten: it is renamed aside first.
struct ArchiveCatalog {
    static constexpr char fileName[] = "archive-catalog.json";

    QString url;

    struct Loaded {
        QList<ArchiveRecord> records; // in file order
        // Where an unreadable file was moved (<url>.unreadable-<time>), so the user can be told.
        std::optional<QString> setAside;
    };

    // Never fails: a missing file gives no records; a file that cannot be read or decoded gives no
    // records and is renamed aside.
    Loaded load() const;

    // Creates the file's folder when missing, sets an unreadable file aside, and replaces the file
    // atomically with `records`. Throws Error in words ("Not enough space to save the archive list.
    // Nothing was changed."); a failed save leaves the previous file byte-identical.
    void save(const QList<ArchiveRecord>& records) const;

    using Edit = std::function<void(QList<ArchiveRecord>&)>;
    // Reads the file, applies `edit` to its records and saves the result, all under the catalog's lock
    // (StoredFile::lockForUpdate, waited for at most `limit` when given), so that two processes that
    // change the list never drop each other's records. An unreadable file is set aside first, as by load.
    // Returns what was saved and where an unreadable file went; throws as save does, and in words when
    // another process held the lock past the limit; the file then as it was.
    Loaded update(const Edit& edit, std::optional<std::chrono::milliseconds> limit = std::nullopt) const;

    // Marks the record `id` as restored now at `path`, unless it says it was restored already. Throws
    // as update does.
    void markRestored(const QUuid& id, const QString& path) const;

    // The records of the catalog file `otherFile` (another place's) against this one's, by id; with
    // Mode::add, those this one lacks are added as update adds them. Throws as update does.
    RecordMerge::Outcome merge(const QString& otherFile, RecordMerge::Mode mode) const;

    // Pretty-printed, keys sorted, slashes escaped.
    static QByteArray encode(const QList<ArchiveRecord>& records);
    // Nothing unless the whole array decodes.
    static std::optional<QList<ArchiveRecord>> decode(const QByteArray& bytes);
};

} // namespace vellumtide
