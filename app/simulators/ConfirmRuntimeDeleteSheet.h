#pragma once

#include "widgets/ConfirmSheetFrame.h"

#include <QStringList>

namespace mossgate {

class LineLabel;
class RowStack;
class SimulatorsModel;

// The question before the selected runtimes are deleted: permanent, with the devices that go with them,
// the runtimes with their sizes and the total freed. "Delete Permanently" closes the sheet and starts the
// model's deletion; Cancel and Escape close it and change nothing; Return does neither. Presenters show
// it with open(): it is window-modal over its parent's window and deletes itself once closed.
class ConfirmRuntimeDeleteSheet : public ConfirmSheetFrame {
    Q_OBJECT
public:
    ConfirmRuntimeDeleteSheet(SimulatorsModel& model, QWidget* parent);

    // "Delete 2 simulator runtimes?"
    static QString title(qsizetype runtimes);
    // The permanence sentence, then, when devices go too, how many, and the running devices that are
    // shut down first, by name.
    static QString explanation(qsizetype devices, const QStringList& running = {});

private:
    void refresh();
    void confirm();

    SimulatorsModel& m_model;
    RowStack* m_list;
    LineLabel* m_total;
};

} // namespace mossgate
