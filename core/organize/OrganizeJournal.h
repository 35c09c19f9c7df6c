#pragma once

#include "base/RecordMerge.h"
#include "organize/OrganizeRun.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vellumtide {

// The file "organize-journal.json" that keeps the organize runs, oldest first, so a run can be undone
// after a restart.
struct OrganizeJournal {
    QString url;

    struct Loaded {
        QList<OrganizeRun> runs; // the runs that decode, oldest first by date (one date: in file order)
        std::optional<QString> setAside; // where an undecodable file went ("<url>.unreadable-<time>")
    };

    // A missing file is no runs. A file that doesn't decode, whole or in one run, is renamed aside (never
    // overwritten later) and the runs that do decode are kept.
    Loaded load() const;

    // Replaces the file atomically by the whole list, pretty-printed with sorted keys; a file there that
    // doesn't decode is first set aside. Throws Error with the reason when it can't.
    void save(const QList<OrganizeRun>& runs) const;

    using Edit = std::function<void(QList<OrganizeRun>&)>;
    // Reads the journal, applies `edit` to its runs and saves the result, all under the journal's lock
    // (StoredFile::lockForUpdate), so that two processes that journal never drop each other's runs. A
    // file that doesn't decode is set aside first, as by load. Returns what was saved and where a set-aside
    // file went; throws as save does, the file then as it was.
    Loaded update(const Edit& edit) const;
    // The one change a run, an undo or a relink makes: `run` takes the place of the journaled run with
    // its id (after the others when there is none), or that run goes when `run` holds no moves.
    Loaded put(const OrganizeRun& run) const;

    // The runs of the journal file `otherFile` (another place's) against this one's, by id; with
    // Mode::add, those this one lacks are added as update adds them. A file that doesn't decode whole
    // is unreadable. Throws as update does.
    RecordMerge::Outcome merge(const QString& otherFile, RecordMerge::Mode mode) const;

    // The journal in the application-support folder of `home`.
    static OrganizeJournal in(const QString& home);
};

} // namespace vellumtide
