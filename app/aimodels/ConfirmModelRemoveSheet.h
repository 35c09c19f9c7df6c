#pragma once

#include "widgets/ConfirmSheetFrame.h"

namespace mossgate {

class AIModelsModel;
class LineLabel;
class RowStack;

// The question before the selected models are removed: which go to the Trash and which Ollama deletes
// for good, each with its source and the bytes it frees, and the total. Confirming closes the sheet and
// starts the model's removal; Cancel and Escape close it and keep the selection; Return does neither.
// Presenters show it with open(): it is window-modal over its parent's window and deletes itself once
// closed.
class ConfirmModelRemoveSheet : public ConfirmSheetFrame {
    Q_OBJECT
public:
    ConfirmModelRemoveSheet(AIModelsModel& model, QWidget* parent);

    // "Remove 2 models?"
    static QString title(qsizetype models);
    // Where the Trash part and the Ollama part go, then that a model in use is left alone.
    static QString explanation(qsizetype trashed, qsizetype byOllama);

private:
    void refresh();
    void confirm();

    AIModelsModel& m_model;
    RowStack* m_list;
    LineLabel* m_frees;
    LineLabel* m_total;
    LineLabel* m_trashNote;
};

} // namespace mossgate
