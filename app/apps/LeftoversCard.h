#pragma once

#include "widgets/RowStack.h"

#include <QHash>
#include <QPointer>
#include <QSet>

class QPushButton;

namespace mossgate {

class AppsModel;
class LineLabel;
class OrphanRow;

// The Apps page's card of data left behind by removed apps: what is ticked and a button to move it to
// the Trash after a question, one row per identifier, and entries under 1 MB hidden until asked for.
class LeftoversCard : public RowStack {
    Q_OBJECT
public:
    explicit LeftoversCard(AppsModel& model, QWidget* parent = nullptr);

    // "Move to Trash", "Move 1 Item to Trash", "Move 3 Items to Trash": the files and folders that go, as
    // the question and the toast after the move count them.
    static QString moveLabel(qsizetype items);
    // "Show 1 Small Entry (under 1 MB)".
    static QString showSmallLabel(qsizetype small);
    // The question's text, counting the files and folders that go as the toast after the move counts
    // them: "2 left-behind items, 3 MB. You can put anything back from the Trash."
    static QString confirmationMessage(qsizetype items, qint64 bytes);

private:
    QWidget* selectionBar();
    // Made again whenever it comes back: the stack deletes a row it no longer lists.
    QPushButton* showSmallButton();
    void refresh();
    void confirmMove();

    AppsModel& m_model;
    QSet<QString> m_expanded;
    bool m_showSmall = false;
    // Made by selectionBar(), so declared before the bar.
    LineLabel* m_selected = nullptr;
    QPushButton* m_move = nullptr;
    QWidget* m_heading;
    QWidget* m_bar;
    QPointer<QPushButton> m_showSmallButton;
    QHash<QString, OrphanRow*> m_rows;
};

} // namespace mossgate
