#pragma once

#include "settings/RulesStore.h"

#include <QUuid>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace mossgate {

// One rule's controls: its folder name, its kind, its confidence and its remove button. Each edit is
// written to the store at once.
class RuleRow : public QWidget {
    Q_OBJECT
public:
    RuleRow(RulesStore& store, const QUuid& id, QWidget* parent);

    // Shows `rule` without rewriting what already reads the same, so typing keeps its cursor.
    void display(const CustomRule& rule);

private:
    QLineEdit* m_name;
    QComboBox* m_kind;
    QComboBox* m_confidence;
};

} // namespace mossgate
