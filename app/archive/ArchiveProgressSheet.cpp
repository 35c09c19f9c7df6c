#include "archive/ArchiveProgressSheet.h"

#include "cleanup/ScanSession.h"

namespace mossgate {

ArchiveProgressSheet::ArchiveProgressSheet(ScanSession& session, QWidget* parent)
    : TransferProgressView(
        tr("The original stays untouched until the copy is verified."),
        [&session] { session.cancelArchive(); }, parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("ArchiveProgressSheet"));
    connect(&session, &ScanSession::archiveProgressChanged, this, &ArchiveProgressSheet::follow);
    follow();
}

void ArchiveProgressSheet::follow()
{
    const std::optional<ArchiveProgress>& progress = m_session.archiveProgress();
    if (!progress) {
        hide();
        return;
    }
    if (parentWidget()) show();
    setTitle(tr("Archiving %1").arg(progress->projectName));
    showProgress(*progress);
}

} // namespace mossgate
