#pragma once

#include "aimodels/AIModel.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace mossgate {

class AIModelsModel;
class BusyIndicator;
class ModelRow;
class SectionCard;
class SelectionSummary;
class StateAlert;
class TintedButton;

// The AI Models page: a header with the selection, its remove button and what each source's models take
// (the figure the sidebar and the overview show too, so it follows every reload), then a
// notice when nothing is on disk, or a section per source with its models. It loads the model when it
// first comes on screen, asks before removing (ConfirmModelRemoveSheet), offers to start Ollama while
// its server does not answer, and shows the failures of a removal in an alert.
class AIModelsView : public QWidget {
    Q_OBJECT
public:
    explicit AIModelsView(AIModelsModel& model, QWidget* parent = nullptr);
    ~AIModelsView() override;

    // "Remove", "Remove 1 Model", "Remove 3 Models".
    static QString removeLabel(qsizetype selected);

    QList<ModelRow*> rows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Section;

    QWidget* headerCard();
    SelectionSummary* selectionBlock();
    QWidget* summaryRow();
    Section& section(vellumtide::AIModelSource source);
    void refresh();
    void showHeader();
    void showFigures();
    void showSection(vellumtide::AIModelSource source);

    AIModelsModel& m_model;
    SelectionSummary* m_selection;
    TintedButton* m_remove;
    QHBoxLayout* m_figures;
    BusyIndicator* m_working;
    QToolButton* m_reload;
    QWidget* m_emptyNotice;
    QLabel* m_refusedStores; // the models folders left unread, and why
    QHash<vellumtide::AIModelSource, Section*> m_sections;
    StateAlert* m_failures;
    StateAlert* m_startFailure;
};

} // namespace mossgate
