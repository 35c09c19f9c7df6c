#include "archive/ArchivesModel.h"

namespace mossgate {

ArchivesModel::ArchivesModel(ToastCenter* toasts, QObject* parent)
    : QObject(parent)
    , m_toasts(toasts)
{
}

void ArchivesModel::recordArchived(const vellumtide::Project& project, const vellumtide::ArchiveLocation&)
{
    m_records.prepend({ .originalPath = project.url,
        .restoredAt = std::nullopt,
        .agentSessionCount = sessionCount ? sessionCount(project.url) : 0 });
    Q_EMIT changed();
}

} // namespace mossgate
