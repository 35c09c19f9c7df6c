#pragma once

#include "organize/OrganizeRun.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// The file "organize-journal.json" that keeps the organize runs, oldest first, so a run can be undone
// after a restart.
struct OrganizeJournal {
    QString url;

    struct Loaded {
        QList<OrganizeRun> runs; // the runs that decode, in file order
        std::optional<QString> setAside; // where an undecodable file went ("<url>.unreadable-<time>")
    };

    // A missing file is no runs. A file that doesn't decode, whole or in one run, is renamed aside (never
    // overwritten later) and the runs that do decode are kept.
    Loaded load() const;

    // Replaces the file atomically by the whole list, pretty-printed with sorted keys; a file there that
    // doesn't decode is first set aside. Throws Error with the reason when it can't.
    void save(const QList<OrganizeRun>& runs) const;

    // The journal in the application-support folder of `home`.
    static OrganizeJournal in(const QString& home);
};

} // namespace vellumtide
