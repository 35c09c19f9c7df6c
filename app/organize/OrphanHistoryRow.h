#pragma once

#include "organize/OrganizeFolderChooser.h"
#include "organize/OrphanedHistory.h"

#include <QWidget>

class QPushButton;

namespace mossgate {

class OrganizeModel;

// One agent history whose folder has gone, on the Organize page: the lost folder struck through, how many
// sessions point to it, where the project probably lives now, and the buttons that relink the history
// there or to a folder the user chooses.
class OrphanHistoryRow : public QWidget {
    Q_OBJECT
public:
    OrphanHistoryRow(OrganizeModel& model, const vellumtide::OrphanedHistory& orphan,
        OrganizeFolderChooser chooser, QWidget* parent = nullptr);

    const vellumtide::OrphanedHistory& orphan() const { return m_orphan; }

    // "1 Claude Code session · 2 Codex threads"; empty when neither agent has a session there.
    static QString sessionSummary(const vellumtide::OrphanedHistory& orphan);

private:
    void refresh();
    void choose();

    OrganizeModel& m_model;
    const vellumtide::OrphanedHistory m_orphan;
    OrganizeFolderChooser m_chooser;
    QPushButton* m_relink = nullptr;
    QPushButton* m_choose;
};

} // namespace mossgate
