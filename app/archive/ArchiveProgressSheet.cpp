/*
 * Feeds one progress view from either of two models. Each public constructor hands the private one
 * a cancel call, a function that reads the model's progress and a title pattern, then connects the
 * model's signal to follow(). The signal only says that something changed; the state itself is
 * read afresh each time.
 */
#include "archive/ArchiveProgressSheet.h"

#include "archive/ArchivesModel.h"
#include "cleanup/ScanSession.h"

namespace mossgate {

// The functions keep a reference to the session, which therefore has to outlive the sheet.
ArchiveProgressSheet::ArchiveProgressSheet(ScanSession& session, QWidget* parent)
    : ArchiveProgressSheet(
        tr("The original stays untouched until the copy is verified."),
        [&session] { session.cancelArchive(); },
        [&session]() -> const std::optional<ArchiveProgress>& { return session.archiveProgress(); },
        tr("Archiving %1"), parent)
{
    connect(&session, &ScanSession::archiveProgressChanged, this, &ArchiveProgressSheet::follow);
}

ArchiveProgressSheet::ArchiveProgressSheet(ArchivesModel& archives, QWidget* parent)
    : ArchiveProgressSheet(
        tr("The archived copy is never touched."), [&archives] { archives.cancelRestore(); },
        [&archives]() -> const std::optional<ArchiveProgress>& { return archives.restoreProgress(); },
        tr("Restoring %1"), parent)
{
    connect(&archives, &ArchivesModel::restoreProgressChanged, this, &ArchiveProgressSheet::follow);
}

ArchiveProgressSheet::ArchiveProgressSheet(const QString& footnote, std::function<void()> cancel,
    Progress progress, const QString& title, QWidget* parent)
    : TransferProgressView(footnote, std::move(cancel), parent)
    , m_progress(std::move(progress))
    , m_title(title)
{
    setObjectName(QStringLiteral("ArchiveProgressSheet"));
    // Takes in a run that began before the sheet was made, and hides the sheet if there is none.
    follow();
}

void ArchiveProgressSheet::follow()
{
    const std::optional<ArchiveProgress>& progress = m_progress();
    if (!progress) {
        hide();
        return;
    }
    // Without a parent, show() would open the view as a window of its own.
    if (parentWidget()) show();
    setTitle(m_title.arg(progress->projectName));
    showProgress(*progress);
}

} // namespace mossgate
