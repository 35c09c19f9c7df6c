#include "aimodels/AIModelsView.h"

#include "aimodels/AIModelsModel.h"
#include "aimodels/ConfirmModelRemoveSheet.h"
#include "aimodels/ModelRow.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardBackground.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/PageLayout.h"
#include "widgets/RowStack.h"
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
constexpr int cardPadding = 16;
constexpr int smallSpinnerDiameter = 16;

QString sectionFooter(AIModelSource source, bool isOllamaRunning)
{
    switch (source) {
    case AIModelSource::lmStudio:
        return QStringLiteral("Removing moves the model folder to the Trash.");
    case AIModelSource::ollama:
        return isOllamaRunning
            ? QStringLiteral("Ollama removes the model; data files other models share stay.")
            : QStringLiteral("Ollama is not running. Start it to remove models.");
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

struct AIModelsView::Section {
    RowStack* card = nullptr;
    QWidget* header = nullptr;
    LineLabel* footer = nullptr;
    BusyIndicator* starting = nullptr;
    QPushButton* startOllama = nullptr;
    QHash<QString, ModelRow*> rows;
};

AIModelsView::AIModelsView(AIModelsModel& model, OverviewModel& overview, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_overview(overview)
    , m_emptyNotice(
          PageLayout::emptyCard(QStringLiteral("No models from LM Studio, Ollama or Hugging Face on ")
                  + vellumtide::PlatformWords::thisComputer() + u'.',
              nullptr))
    , m_failures(new StateAlert(this, QStringLiteral("failuresAlert"), tr("Some models were not removed"),
          [this] { m_model.clearFailures(); }))
{
    setObjectName(QStringLiteral("AIModelsView"));
    QVBoxLayout* page = PageLayout::scrollingColumn(this);
    page->addWidget(headerCard());
    page->addWidget(m_emptyNotice);
    for (const AIModelSource source : vellumtide::allAIModelSources())
        page->addWidget(section(source).card);

    connect(&model, &AIModelsModel::changed, this, &AIModelsView::refresh);
    connect(&overview, &OverviewModel::changed, this, &AIModelsView::showFigures);
    refresh();
}

AIModelsView::~AIModelsView()
{
    qDeleteAll(m_sections);
}

QWidget* AIModelsView::headerCard()
{
    auto* card = new CardBackground(Color::surface);
    card->setObjectName(QStringLiteral("aiModelsHeaderCard"));
    auto* description = new QLabel(tr(
        "Models downloaded by LM Studio, Ollama and Hugging Face tools. LM Studio and Hugging Face models go "
        "to the Trash; Ollama removes its own models permanently. Any model can be downloaded again."));
    description->setWordWrap(true);
    description->setFont(Fonts::system(12));
    ColorBinding::bind(description, QPalette::WindowText, Color::textSecondary);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(new LineLabel(tr("AI Models"), Fonts::system(18, QFont::Bold), Color::textPrimary));
    texts->addWidget(description);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(16);
    titleRow->addLayout(texts, 1);
    titleRow->addSpacing(12);
    titleRow->addWidget(selectionBlock(), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(12);
    column->addLayout(titleRow);
    column->addWidget(summaryRow());
    return card;
}

QWidget* AIModelsView::selectionBlock()
{
    m_nothingSelected = new LineLabel(tr("Nothing selected"), Fonts::system(11), Color::textSecondary);
    m_nothingSelected->setObjectName(QStringLiteral("nothingSelectedLabel"));
    m_selected = new QWidget;
    m_selectedBytes = new LineLabel({}, Fonts::monospaced(13, QFont::DemiBold), Color::textPrimary);
    m_selectedBytes->setObjectName(QStringLiteral("selectedBytesLabel"));
    auto* selected = new QHBoxLayout(m_selected);
    selected->setContentsMargins(0, 0, 0, 0);
    selected->setSpacing(5);
    selected->addWidget(new LineLabel(tr("Selected"), Fonts::system(11), Color::textSecondary));
    selected->addWidget(m_selectedBytes);

    m_remove = new TintedButton({}, Color::danger, Fonts::system(12, QFont::DemiBold));
    m_remove->setObjectName(QStringLiteral("removeModelsButton"));
    connect(m_remove, &QPushButton::clicked, this,
        [this] { (new ConfirmModelRemoveSheet(m_model, this))->open(); });

    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    column->addWidget(m_nothingSelected, 0, Qt::AlignRight);
    column->addWidget(m_selected, 0, Qt::AlignRight);
    column->addWidget(m_remove, 0, Qt::AlignRight);
    return block;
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
    m_figures = new QHBoxLayout;
    m_figures->setSpacing(18);
    line->addLayout(m_figures);
    line->addStretch(1);
    line->addWidget(m_working);
    line->addWidget(m_reload);
    return row;
}

AIModelsView::Section& AIModelsView::section(AIModelSource source)
{
    if (Section* existing = m_sections.value(source)) return *existing;
    auto* made = new Section;
    m_sections.insert(source, made);
    made->card = new RowStack(Color::surface);
    made->card->setObjectName(vellumtide::toString(source) + QStringLiteral("Section"));
    made->header = new QWidget(made->card);
    made->footer = new LineLabel({}, Fonts::system(11), Color::textSecondary, made->header, Qt::ElideRight);
    made->footer->setObjectName(QStringLiteral("sectionFooter"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new LineLabel(vellumtide::displayName(source), Fonts::system(13, QFont::DemiBold),
        Color::textPrimary, made->header));
    texts->addWidget(made->footer);
    auto* line = new QHBoxLayout(made->header);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(10);
    line->addLayout(texts, 1);
    if (source == AIModelSource::ollama) {
        made->starting = new BusyIndicator(smallSpinnerDiameter, made->header);
        made->starting->setObjectName(QStringLiteral("startingOllamaSpinner"));
        made->startOllama = new QPushButton(tr("Start Ollama"), made->header);
        made->startOllama->setObjectName(QStringLiteral("startOllamaButton"));
        made->startOllama->setFont(Fonts::system(11));
        made->startOllama->setAutoDefault(false);
        connect(made->startOllama, &QPushButton::clicked, &m_model, [this] { m_model.startOllama(); });
        line->addWidget(made->starting);
        line->addWidget(made->startOllama);
    }
    return *made;
}

QString AIModelsView::removeLabel(qsizetype selected)
{
    if (selected == 0) return QStringLiteral("Remove");
    return QStringLiteral("Remove %1 %2")
        .arg(QString::number(selected), QLatin1String(selected == 1 ? "Model" : "Models"));
}

qint64 AIModelsView::sourceBytes(
    AIModelSource source, const std::optional<DevToolUsage>& usage, const AIModelsModel& model)
{
    if (usage)
        for (const DevToolComponent& component : usage->components)
            if (component.label == vellumtide::displayName(source)) return component.bytes;
    return model.sizeBytes(source);
}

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
    if (!m_model.hasLoaded() && !m_model.isLoading()) m_model.load();
}

void AIModelsView::refresh()
{
    showHeader();
    showFigures();
    m_emptyNotice->setVisible(m_model.hasLoaded() && m_model.models().isEmpty());
    for (const AIModelSource source : vellumtide::allAIModelSources())
        showSection(source);
    m_failures->present(
        m_model.failures().isEmpty() ? std::nullopt : std::optional(m_model.failures().join(u'\n')));
}

void AIModelsView::showHeader()
{
    const qsizetype selected = m_model.selectedModels().size();
    m_nothingSelected->setVisible(selected == 0);
    m_selected->setVisible(selected > 0);
    m_selectedBytes->setText(string(m_model.selectedFreesBytes()));
    m_remove->setText(removeLabel(selected));
    m_remove->updateGeometry();
    m_remove->setEnabled(selected > 0 && !m_model.isRemoving());
    m_working->setVisible(m_model.isLoading() || m_model.isRemoving());
    m_reload->setEnabled(!m_model.isLoading() && !m_model.isRemoving());
}

void AIModelsView::showFigures()
{
    while (QLayoutItem* item = m_figures->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<DevToolUsage> usage = m_overview.usage(DevToolArea::aiModels);
    for (const AIModelSource source : vellumtide::allAIModelSources()) {
        const qsizetype count = m_model.models(source).size();
        if (count == 0) continue;
        auto* figure = new QWidget;
        figure->setObjectName(vellumtide::toString(source) + QStringLiteral("Figure"));
        auto* column = new QVBoxLayout(figure);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        column->addWidget(new LineLabel(string(sourceBytes(source, usage, m_model)),
            Fonts::monospaced(13, QFont::DemiBold), Color::textPrimary, figure));
        column->addWidget(
            new LineLabel(vellumtide::displayName(source) + QStringLiteral(", ") + modelCount(count),
                Fonts::system(10), Color::textSecondary, figure));
        m_figures->addWidget(figure);
    }
}

void AIModelsView::showSection(AIModelSource source)
{
    Section& shown = section(source);
    const QList<AIModel> models = m_model.models(source);
    shown.card->setVisible(m_model.hasLoaded() && !models.isEmpty());
    shown.footer->setText(sectionFooter(source, m_model.isOllamaRunning()));
    if (shown.startOllama) {
        const bool offerStart = !m_model.isOllamaRunning();
        shown.starting->setVisible(offerStart && m_model.isStartingOllama());
        shown.startOllama->setVisible(offerStart);
        shown.startOllama->setEnabled(!m_model.isStartingOllama());
    }
    QHash<QString, ModelRow*> kept;
    QList<QWidget*> order { shown.header };
    for (const AIModel& model : models) {
        ModelRow* row = shown.rows.value(model.id);
        if (!row || row->item() != model) row = new ModelRow(m_model, model, shown.card);
        kept.insert(model.id, row);
        order.append(row);
    }
    shown.rows = kept;
    shown.card->arrange(order);
}

} // namespace mossgate
