#pragma once

#include "archive/TransferProgressView.h"

#include <functional>
#include <optional>

namespace mossgate {

class ArchivesModel;
class ScanSession;

// The progress sheet's content of a run that moves a project: the session's archive ("Archiving <name>")
// or the archive list's restore ("Restoring <name>"), kept up to date from its model; its Cancel stops
// the run (or an archive's wait for a share). Shows nothing while the run is not under way.
class ArchiveProgressSheet : public TransferProgressView {
    Q_OBJECT
public:
    explicit ArchiveProgressSheet(ScanSession& session, QWidget* parent = nullptr);
    explicit ArchiveProgressSheet(ArchivesModel& archives, QWidget* parent = nullptr);

private:
    using Progress = std::function<const std::optional<ArchiveProgress>&()>;

    // `title` names the project as %1.
    ArchiveProgressSheet(const QString& footnote, std::function<void()> cancel, Progress progress,
        const QString& title, QWidget* parent);
    void follow();

    const Progress m_progress;
    const QString m_title;
};

} // namespace mossgate
