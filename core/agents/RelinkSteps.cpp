/*
 * Carries out planned file edits and corrects their report to match what was really written.
 * applyEdits() starts from counts that assume success and passes the edits one by one to
 * replaceFile(), which compares the file with the bytes the plan was made from before writing. A
 * changed file costs only its own edit, while a failed write ends the writing.
 */
#include "agents/RelinkSteps.h"

#include "base/StoredFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vellumtide::relink {

RelinkReport warningReport(const QString& warning)
{
    RelinkReport report;
    report.warnings.append(warning);
    return report;
}

QString desktopSource(const QString& path)
{
    return QStringLiteral("Claude desktop session ") + QFileInfo(path).fileName();
}

std::optional<QByteArray> readUtf8File(const QString& path)
{
    auto bytes = StoredFile::contents(path);
    if (!bytes) return std::nullopt;
    // Stateless makes a character cut off at the end of the file an error, instead of input held
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return bytes;
}

// A file that can't be read gives nothing, which also differs from `before`, so a file deleted
// meanwhile is not created anew.
std::optional<QString> replaceFile(const QString& path, const QByteArray& before, const QByteArray& after)
{
    // The owning program may have written the file since it was read: its change is never overwritten.
    if (StoredFile::contents(path) != before)
        return QStringLiteral("it changed while it was being edited; left untouched");
    StoredFile::write(path, after, QFileInfo(path).fileName());
    return std::nullopt;
}

AppliedEdits applyEdits(const PlannedEdits& planned, bool previewOnly)
{
    AppliedEdits applied { planned.report, std::nullopt };
    if (previewOnly) return applied;
    for (const FileEdit& edit : planned.edits) {
        // The loop runs on after a failure only to correct the counts: of three edits counting 1
        // each, a failure in the second leaves 3 - 1 - 1 = 1.
        if (applied.writeFailure) {
            applied.report.*edit.field -= edit.count; // never made
            continue;
        }
        try {
            const auto reason = replaceFile(edit.path, edit.before, edit.after);
            if (!reason) continue;
            applied.report.*edit.field -= edit.count;
            applied.report.warnings.append(edit.source + QStringLiteral(": ") + *reason);
        } catch (const StoredFile::WriteError& error) {
            applied.report.*edit.field -= edit.count;
            applied.report.warnings.append(edit.source + QStringLiteral(": ") + error.message());
            applied.writeFailure = error.message();
        }
    }
    return applied;
}

} // namespace vellumtide::relink
