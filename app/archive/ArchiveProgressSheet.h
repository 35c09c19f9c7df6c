#pragma once

#include "archive/TransferProgressView.h"

namespace mossgate {

class ScanSession;

// The archive's progress sheet content: the session's running archive ("Archiving <name>"), kept up
// to date from the session; its Cancel stops the run or the wait for a share. Shows nothing while no
// archive runs.
class ArchiveProgressSheet : public TransferProgressView {
    Q_OBJECT
public:
    explicit ArchiveProgressSheet(ScanSession& session, QWidget* parent = nullptr);

private:
    void follow();

    ScanSession& m_session;
};

} // namespace mossgate
