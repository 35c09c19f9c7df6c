#include "archive/ArchiveCompletion.h"

#include "base/Error.h"

#include <QFileInfo>

namespace vellumtide::ArchiveCompletion {

std::optional<QString> recordAndTrash(const RecordArchive& record, const KeptBeside& kept,
    const TrashService::Item& original, const QString& copy, const TrashService::Steps& steps)
{
    if (record) {
        try {
            record(kept);
        } catch (const Error& e) {
            return asSentence(e.message())
                + QStringLiteral(" The copy is verified and stays at %1. Original left untouched.").arg(copy);
        }
    }
    const TrashOutcome outcome = TrashService::trash({ original }, QFileInfo(original.url).path(), {}, steps);
    if (outcome.failures.isEmpty()) return std::nullopt;
    const QString failure = asSentence(
        QStringLiteral("Copy verified at %1, but the original could not be moved to the Trash: %2")
            .arg(copy, outcome.failures.first().message));
    if (!record) return failure;
    return failure
        + QStringLiteral(" The archive list names the copy; the original is still at %1.").arg(original.url);
}

} // namespace vellumtide::ArchiveCompletion
