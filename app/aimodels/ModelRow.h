#pragma once

#include "aimodels/AIModel.h"

#include <QWidget>

class QCheckBox;

namespace mossgate {

class AIModelsModel;
class LineLabel;
class TagCapsule;

// One model on the AI Models page: its tick, name over publisher and download date, a tag for an
// incomplete download or data shared with other Ollama models, its format, the bytes removing it frees,
// and a button that shows it in the file manager. The tick follows the page model whenever it changes; a
// model that can't be ticked, or that a removal kept, says why under its name.
class ModelRow : public QWidget {
    Q_OBJECT
public:
    ModelRow(AIModelsModel& model, const vellumtide::AIModel& item, QWidget* parent = nullptr);

    const vellumtide::AIModel& item() const { return m_item; }
    // "publisher · downloaded 3 days ago" (a Hugging Face entry), "publisher · modified 3 days ago" (any
    // other store's: nothing tells it was downloaded), "date unknown".
    static QString detailText(const vellumtide::AIModel& item);

private:
    void refresh();
    // The tag of an incomplete download or of shared data; none when neither applies.
    TagCapsule* statusTag();

    AIModelsModel& m_model;
    const vellumtide::AIModel m_item;
    QCheckBox* m_check;
    LineLabel* m_whyKept;
};

} // namespace mossgate
