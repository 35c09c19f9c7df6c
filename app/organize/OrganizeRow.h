#pragma once

#include "organize/OrganizeEntry.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLayout;
class QToolButton;

namespace mossgate {

class LineLabel;
class OrganizeModel;
class TagCapsule;

// One planned project on the Organize page: a tick box for the next run, the folder's name with its
// workspace tag and the agent that last worked in it, where it comes from and where it goes, why it
// cannot move, and the menu of the group folder it goes into. It shows one entry for its whole life:
// the page makes a new row when the entry changes.
class OrganizeRow : public QWidget {
    Q_OBJECT
public:
    OrganizeRow(OrganizeModel& model, const vellumtide::OrganizeEntry& entry, QWidget* parent = nullptr);

    const vellumtide::OrganizeEntry& entry() const { return m_entry; }

    // The tag text of a status that keeps an entry from moving; nothing for ready and already organised.
    static std::optional<QString> shortStatus(const vellumtide::OrganizeStatus& status);

    // Lays out a row of the Organize page (this one and the lost-history row): `lead`, then the two text
    // lines one over the other, then a gap; the row's own controls go after it, on the returned line.
    static QHBoxLayout* rowLine(QWidget* row, QWidget* lead, QLayout* top, QLayout* bottom);

private:
    void refresh();
    void fillGroupMenu();

    OrganizeModel& m_model;
    const vellumtide::OrganizeEntry m_entry;
    QCheckBox* m_tick;
    QToolButton* m_group;
};

} // namespace mossgate
