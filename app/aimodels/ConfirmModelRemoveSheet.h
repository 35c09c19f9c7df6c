#pragma once

#include <QDialog>

class QLabel;
class QScrollArea;

namespace mossgate {

class AIModelsModel;
class LineLabel;
class RowStack;
class TintedButton;

// The question before the selected models are removed: which go to the Trash and which Ollama deletes
// for good, each with its source and the bytes it frees, and the total. Confirming closes the sheet and
// starts the model's removal; Cancel and Escape close it and keep the selection; Return does neither.
// Presenters show it with open(): it is window-modal over its parent's window and deletes itself once
// closed.
class ConfirmModelRemoveSheet : public QDialog {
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
    LineLabel* m_title;
    QLabel* m_explanation;
    QScrollArea* m_scroll;
    RowStack* m_list;
    LineLabel* m_frees;
    LineLabel* m_total;
    LineLabel* m_trashNote;
    TintedButton* m_confirm;
};

} // namespace mossgate
