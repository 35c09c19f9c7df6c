#pragma once

#include "organize/OrganizeEntry.h"
#include "widgets/ConfirmSheetFrame.h"

#include <QList>

class QCheckBox;

namespace vellumtide {
struct RelinkReport;
}

namespace mossgate {

class LineLabel;
class OrganizeModel;
class RowStack;

// The sheet between the Organize page's move button and a run: every move the run makes, that folders
// stay on their disk and the run can be undone, how much agent history follows (counted on a worker,
// nothing written; Move waits for the count), and whether emptied source folders go to the Trash. It takes
// the selection once, when it opens: its list, its preview and its Move all use that list, whatever the page
// does meanwhile. Return moves, Escape cancels.
class ConfirmOrganizeSheet : public ConfirmSheetFrame {
    Q_OBJECT
public:
    ConfirmOrganizeSheet(OrganizeModel& model, QWidget* parent);

    const QList<vellumtide::OrganizeEntry>& entries() const { return m_entries; }

    // "Move 3 projects?" and "Move 1 Project".
    static QString title(qsizetype count);
    static QString moveLabel(qsizetype count);
    // What the preview counted, as one sentence, each agent's counts after its name; "None of these
    // projects has agent history." when nothing.
    static QString historySummary(const vellumtide::RelinkReport& report);
    // What the summary says until the preview has counted: never "none" before it knows.
    static QString countingText();

private:
    void confirm();

    OrganizeModel& m_model;
    const QList<vellumtide::OrganizeEntry> m_entries;
    QLabel* m_history;
    QCheckBox* m_trash;
};

} // namespace mossgate
