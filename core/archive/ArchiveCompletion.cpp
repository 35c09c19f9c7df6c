/*
 * Ends an archive in a fixed order: first the record is written, then the original goes to the
 * Trash. A record that throws Error returns before the Trash step, so the original stays where it
 * was. The two kinds of failure differ in their `recorded` flag, which stays false only when the
 * record step failed.
 */
#include "archive/ArchiveCompletion.h"

#include "base/Error.h"

#include <QFileInfo>

namespace vellumtide::ArchiveCompletion {

std::optional<Failure> recordAndTrash(const RecordArchive& record, const KeptBeside& kept,
    const TrashService::Item& original, const QString& copy, const TrashService::Steps& steps)
{
    if (record) {
        try {
            record(kept);
        } catch (const Error& e) {
            // The list's writer changed nothing, but the copy is on the drive: its words stop before
            // they say otherwise.
            QString reason = asSentence(e.message());
            // "No space left. Nothing was changed." becomes "No space left."; the search starts at
            // the space, so the first sentence keeps its full stop.
            if (const qsizetype unchanged = reason.indexOf(QLatin1String(" Nothing was changed")); unchanged > 0)
                reason.truncate(unchanged);
            return Failure { reason
                + QStringLiteral(" The copy is verified and is at %1, but not in the archive list; archiving "
                                 "the project again there removes it first, as the next start does. Original "
                                 "left untouched.")
                      .arg(copy) };
        }
    }
    const TrashOutcome outcome = TrashService::trash({ original }, QFileInfo(original.url).path(), {}, steps);
    if (outcome.failures.isEmpty()) return std::nullopt;
    const QString failure = asSentence(
        QStringLiteral("Copy verified at %1, but the original could not be moved to the Trash: %2")
            .arg(copy, outcome.failures.first().message));
    // Without a `record` there is no list to speak of, so the message leaves it out, but the flag
    // is still true.
    if (!record) return Failure { failure, true };
    return Failure { failure
            + QStringLiteral(" The archive list names the copy; the original is still at %1.").arg(original.url),
        true };
}

QString nameTaken(const QString& where)
{
    return QStringLiteral("%1 already exists. Nothing was copied; look at what is there, then move or rename "
                          "it, or choose another folder.")
        .arg(where);
}

} // namespace vellumtide::ArchiveCompletion
