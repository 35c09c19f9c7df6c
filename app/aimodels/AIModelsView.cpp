/*
 * Draws the model's state as a page: a header with the selection and figures, notices, and one
 * card for each source. The widgets are built once in the constructor; after that each changed
 * signal runs refresh, which sets everything anew from the model. Clicks go the other way, to the
 * model or to a confirming sheet, and come back as another changed signal, so the page holds no
 * state of its own besides its widgets. Rows are carried over between refreshes where their model
 * is the same.
 */
#include "aimodels/AIModelsView.h"

#include "aimodels/AIModelsModel.h"
#include "aimodels/ConfirmModelRemoveSheet.h"
#include "aimodels/ModelRow.h"
#include "widgets/BusyIndicator.h"
#include "widgets/FigureCell.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/PageHeaderCard.h"
#include "widgets/PageLayout.h"
#include "widgets/SectionCard.h"
#include "widgets/SelectionSummary.h"
#include "widgets/StateAlert.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::AIModel;
using vellumtide::AIModelSource;
using vellumtide::ByteCountFormatter::string;

namespace {
constexpr int smallSpinnerDiameter = 16;

QString sectionFooter(AIModelSource source, bool isOllamaRunning, bool hasOllama)
{
    // For Ollama the running server is tested first, so a server that answers gets the removal
    // text even where the tool was not found. The switch has no default, which lets a compiler
    // warn when a source is added.
    switch (source) {
    case AIModelSource::lmStudio:
        return QStringLiteral("Removing moves the model folder to the Trash.");
    case AIModelSource::ollama:
        if (isOllamaRunning)
            return QStringLiteral("Ollama removes the model; data files other models share stay.");
        if (!hasOllama)
            return QStringLiteral("Ollama was not found on ") + vellumtide::PlatformWords::thisComputer()
                + QStringLiteral(", and only Ollama removes its models.");
        return QStringLiteral("Ollama is not running. Start it to remove models.");
    case AIModelSource::huggingFace:
        return QStringLiteral("The download cache of Python tools. Removing moves the model to the Trash.");
    }
    return {};
}

QString modelCount(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" model") : QStringLiteral(" models"));
}
} // namespace

// The two Ollama widgets stay null in the other sections, which showSection tests for. The rows
// are found by model id, so a refresh can use them again.
struct AIModelsView::Section {
    SectionCard* card = nullptr;
    BusyIndicator* starting = nullptr;
    QPushButton* startOllama = nullptr;
    QHash<QString, ModelRow*> rows;
};

AIModelsView::AIModelsView(AIModelsModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_emptyNotice(
          PageLayout::emptyCard(QStringLiteral("No models from LM Studio, Ollama or Hugging Face on ")
                  + vellumtide::PlatformWords::thisComputer() + u'.',
              nullptr))
    , m_failures(new StateAlert(this, QStringLiteral("failuresAlert"), tr("Some models were not removed"),
          [this] { m_model.clearFailures(); }))
    , m_startFailure(new StateAlert(this, QStringLiteral("startFailureAlert"),
          tr("Ollama could not be started"), [this] { m_model.clearStartFailure(); }))
{
    setObjectName(QStringLiteral("AIModelsView"));
    QVBoxLayout* page = PageLayout::scrollingColumn(this);
    page->addWidget(headerCard());
    m_refusedStores = PageLayout::note(QStringLiteral("refusedStoresNotice"));
    page->addWidget(m_refusedStores);
    page->addWidget(m_emptyNotice);
    // Makes the section of each source up front, even an empty one; rows depends on that when it
    // reads the map without a null check.
    for (const AIModelSource source : vellumtide::allAIModelSources())
        page->addWidget(section(source).card);

    connect(&model, &AIModelsModel::changed, this, &AIModelsView::refresh);
    // The model may have loaded before this page was made, in which case no signal is due. It must
    // come last, as it touches the widgets made above.
    refresh();
}

AIModelsView::~AIModelsView()
{
    // Deletes the Section records alone; the cards in them are widgets and go with their parent.
    qDeleteAll(m_sections);
}

// Its two helper calls also set m_remove, m_selection, m_working, m_reload and m_figures, so the
// header must be built before the first refresh.
QWidget* AIModelsView::headerCard()
{
    auto* card = new PageHeaderCard(tr("AI Models"),
        // Nothing on disk tells a download from a model the user made or merged and put beside them, so
        // the page never promises that every model comes back.
        tr("Models downloaded by LM Studio, Ollama and Hugging Face tools. LM Studio and Hugging Face models "
           "go to the Trash; Ollama removes its own models permanently. A downloaded model can be downloaded "
           "again; one you made or merged yourself can't."),
        selectionBlock(), summaryRow());
    card->setObjectName(QStringLiteral("aiModelsHeaderCard"));
    return card;
}

SelectionSummary* AIModelsView::selectionBlock()
{
    m_remove = new TintedButton({}, Color::danger, Fonts::system(12, QFont::DemiBold));
    m_remove->setObjectName(QStringLiteral("removeModelsButton"));
    // The click removes nothing itself; it opens a sheet, which has this page as its parent.
    connect(m_remove, &QPushButton::clicked, this,
        [this] { (new ConfirmModelRemoveSheet(m_model, this))->open(); });
    m_selection = new SelectionSummary(m_remove);
    return m_selection;
}

QWidget* AIModelsView::summaryRow()
{
    m_working = new BusyIndicator(smallSpinnerDiameter);
    m_working->setObjectName(QStringLiteral("workingSpinner"));
    m_reload = new QToolButton;
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    m_reload->setIcon(Icons::icon(QStringLiteral("arrow.clockwise")));
    m_reload->setAutoRaise(true);
    m_reload->setToolTip(tr("Reload"));
    // The reload belongs to the model, so it goes on when the page is closed.
    connect(m_reload, &QToolButton::clicked, &m_model, [this] { m_model.load(); });

    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(18);
    // Left empty here; showFigures fills it on each refresh.
    m_figures = new QHBoxLayout;
    m_figures->setSpacing(18);
    line->addLayout(m_figures);
    line->addStretch(1);
    line->addWidget(m_working);
    line->addWidget(m_reload);
    return row;
}

// Finds the source's section or makes it. The map holds pointers, so the reference returned stays
// good when other sections are added.
AIModelsView::Section& AIModelsView::section(AIModelSource source)
{
    if (Section* existing = m_sections.value(source)) return *existing;
    auto* made = new Section;
    m_sections.insert(source, made);
    made->card = new SectionCard(vellumtide::displayName(source), {});
    made->card->setObjectName(vellumtide::toString(source) + QStringLiteral("Section"));
    if (source == AIModelSource::ollama) {
        made->starting = new BusyIndicator(smallSpinnerDiameter);
        made->starting->setObjectName(QStringLiteral("startingOllamaSpinner"));
        made->startOllama = new QPushButton(tr("Start Ollama"));
        made->startOllama->setObjectName(QStringLiteral("startOllamaButton"));
        made->startOllama->setFont(Fonts::system(11));
        made->startOllama->setAutoDefault(false);
        connect(made->startOllama, &QPushButton::clicked, &m_model, [this] { m_model.startOllama(); });
        made->card->addToHeader(made->starting);
        made->card->addToHeader(made->startOllama);
    }
    return *made;
}

// Gives "Remove" for 0, "Remove 1 Model" for 1 and "Remove 3 Models" for 3.
QString AIModelsView::removeLabel(qsizetype selected)
{
    if (selected == 0) return QStringLiteral("Remove");
    return QStringLiteral("Remove %1 %2")
        .arg(QString::number(selected), QLatin1String(selected == 1 ? "Model" : "Models"));
}

// Follows the order of the sources and, within a card, that of its rows. The cast passes over
// widgets that are not model rows.
QList<ModelRow*> AIModelsView::rows() const
{
    QList<ModelRow*> list;
    for (const AIModelSource source : vellumtide::allAIModelSources())
        for (QWidget* row : m_sections.value(source)->card->rows())
            if (auto* model = qobject_cast<ModelRow*>(row)) list.append(model);
    return list;
}

void AIModelsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loads when the page is first shown, not when it is built. Later showings keep the listing,
    // and a load already begun elsewhere is not started twice.
    if (!m_model.hasLoaded() && !m_model.isLoading()) m_model.load();
}

void AIModelsView::refresh()
{
    showHeader();
    showFigures();
    // Needs a finished load, as the list is empty before one too.
    m_emptyNotice->setVisible(m_model.hasLoaded() && m_model.models().isEmpty());
    m_refusedStores->setText(m_model.refusedStores().join(u'\n'));
    m_refusedStores->setVisible(!m_model.refusedStores().isEmpty());
    for (const AIModelSource source : vellumtide::allAIModelSources())
        showSection(source);
    // All failures share one alert, a line for each; an empty list is passed as no text at all.
    // Dismissing the alert calls clearFailures, whose signal leads back here with that empty list.
    m_failures->present(
        m_model.failures().isEmpty() ? std::nullopt : std::optional(m_model.failures().join(u'\n')));
    m_startFailure->present(m_model.startFailure());
}

void AIModelsView::showHeader()
{
    const qsizetype selected = m_model.selectedModels().size();
    m_selection->showSelection(selected, string(m_model.selectedFreesBytes()));
    m_remove->setText(removeLabel(selected));
    // The label's length changes with the count, so the layout has to ask for the button's size
    // again.
    m_remove->updateGeometry();
    m_remove->setEnabled(selected > 0 && !m_model.isRemoving());
    // A start of Ollama doesn't count as work here; it has a spinner of its own in the Ollama
    // section.
    m_working->setVisible(m_model.isLoading() || m_model.isRemoving());
    m_reload->setEnabled(!m_model.isLoading() && !m_model.isRemoving());
}

void AIModelsView::showFigures()
{
    // The figures are made anew each time. takeAt hands over the layout item, and deleting that
    // leaves its widget alive, so the widget is deleted as well, and first, while the item can
    // still name it.
    while (QLayoutItem* item = m_figures->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AIModelSource source : vellumtide::allAIModelSources()) {
        const qsizetype count = m_model.models(source).size();
        if (count == 0) continue;
        // As everywhere the page's figure shows, it counts what the page can free.
        const bool onlyOllama = source == AIModelSource::ollama && !m_model.isOllamaRunning();
        const qsizetype kept = m_model.keptCount(source);
        QString uncounted;
        // The silent server comes first because the figure is then 0, whatever a removal kept.
        // Otherwise three models with one kept read "LM Studio, 3 models, 1 kept and not counted".
        if (onlyOllama && m_model.sizeBytes(source) > 0)
            uncounted = QStringLiteral(" not counted: only Ollama removes them");
        else if (kept > 0)
            uncounted = QStringLiteral(", %1 kept and not counted").arg(kept);
        auto* figure = new FigureCell(string(m_model.removableBytes(source)),
            vellumtide::displayName(source) + QStringLiteral(", ") + modelCount(count) + uncounted);
        figure->setObjectName(vellumtide::toString(source) + QStringLiteral("Figure"));
        m_figures->addWidget(figure);
    }
}

void AIModelsView::showSection(AIModelSource source)
{
    Section& shown = section(source);
    const QList<AIModel> models = m_model.models(source);
    shown.card->setVisible(m_model.hasLoaded() && !models.isEmpty());
    shown.card->noteLabel()->setText(sectionFooter(source, m_model.isOllamaRunning(), m_model.hasOllama()));
    // Null in the sections of the other sources.
    if (shown.startOllama) {
        // Where every row says Ollama was not found, there is nothing to start.
        const bool offerStart = !m_model.isOllamaRunning() && m_model.hasOllama();
        shown.starting->setVisible(offerStart && m_model.isStartingOllama());
        shown.startOllama->setVisible(offerStart);
        // While a start is under way the button stays in view but can't be pressed; the spinner
        // beside it shows why.
        shown.startOllama->setEnabled(!m_model.isStartingOllama());
    }
    // Built afresh and then swapped in, so the map ends up with just the rows handed to showRows
    // and no pointer to a row whose model is gone.
    QHash<QString, ModelRow*> kept;
    QList<QWidget*> order;
    for (const AIModel& model : models) {
        ModelRow* row = shown.rows.value(model.id);
        // A row is used again only if its model is equal in full, not just in id; a changed size
        // gets a new row. Since a mere tick also leads here, making all rows anew would rebuild
        // the list on each click.
        if (!row || row->item() != model) row = new ModelRow(m_model, model, shown.card);
        kept.insert(model.id, row);
        order.append(row);
    }
    shown.rows = kept;
    shown.card->showRows(order);
}

} // namespace mossgate
