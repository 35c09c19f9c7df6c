#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

namespace mossgate {

class LineLabel;
class RowStack;
class SimulatorsModel;
class TintedButton;

// The question before the selected runtimes are deleted: permanent, with the devices that go with them,
// the runtimes with their sizes and the total freed. "Delete Permanently" closes the sheet and starts the
// model's deletion; Cancel and Escape close it and change nothing; Return does neither. Presenters show
// it with open(): it is window-modal over its parent's window and deletes itself once closed.
class ConfirmRuntimeDeleteSheet : public QDialog {
    Q_OBJECT
public:
    ConfirmRuntimeDeleteSheet(SimulatorsModel& model, QWidget* parent);

    // "Delete 2 simulator runtimes?"
    static QString title(qsizetype runtimes);
    // The permanence sentence, then, when devices go too, how many.
    static QString explanation(qsizetype devices);

private:
    void refresh();
    void confirm();

    SimulatorsModel& m_model;
    LineLabel* m_title;
    QLabel* m_explanation;
    QScrollArea* m_scroll;
    RowStack* m_list;
    LineLabel* m_total;
    TintedButton* m_confirm;
};

} // namespace mossgate
