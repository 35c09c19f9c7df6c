#include "shell/SupportFolderNotices.h"

#include "base/AppSupport.h"
#include "base/StoredFile.h"

namespace mossgate {

SupportFolderNotices::SupportFolderNotices(QObject* parent)
    : QObject(parent)
{
}

void SupportFolderNotices::post(const Notice& notice)
{
    m_pending.append(notice);
    Q_EMIT pendingChanged();
}

void SupportFolderNotices::dismissFirst()
{
    if (m_pending.isEmpty()) return;
    const Notice read = m_pending.takeFirst();
    try {
        vellumtide::AppSupport::dismissNotice(read.home);
    } catch (const vellumtide::StoredFile::WriteError&) {
        // Said again at the next start, which is better than a notice the user never saw.
    }
    Q_EMIT pendingChanged();
}

} // namespace mossgate
