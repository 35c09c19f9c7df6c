#include "aimodels/ConfirmModelRemoveSheet.h"

#include "aimodels/AIModelsModel.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/RowStack.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::AIModel;
using vellumtide::AIModelSource;

namespace {
constexpr int sheetWidth = 520;
constexpr int padding = 20;
constexpr int spacing = 14;
constexpr int maximumListHeight = 260;
constexpr int rowHorizontalPadding = 12;
constexpr int rowVerticalPadding = 7;
constexpr int rowSpacing = 9;
constexpr int sourceColumnWidth = 84;
constexpr int totalSpacing = 5;

QWidget* listRow(const AIModel& model, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("doomedModelRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(
        rowHorizontalPadding, rowVerticalPadding, rowHorizontalPadding, rowVerticalPadding);
    line->setSpacing(rowSpacing);
    auto* source
        = new LineLabel(vellumtide::displayName(model.source), Fonts::system(10), Color::textSecondary, row);
    source->setFixedWidth(sourceColumnWidth);
    line->addWidget(source);
    line->addWidget(
        new LineLabel(model.name, Fonts::system(12), Color::textPrimary, row, Qt::ElideMiddle), 1);
    line->addSpacing(8);
    line->addWidget(new LineLabel(vellumtide::ByteCountFormatter::string(model.freesBytes),
        Fonts::monospaced(11), Color::textSecondary, row));
    return row;
}
} // namespace

ConfirmModelRemoveSheet::ConfirmModelRemoveSheet(AIModelsModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_title(new LineLabel({}, Fonts::system(16, QFont::Bold), Color::textPrimary, this))
    , m_explanation(new QLabel(this))
    , m_scroll(new QScrollArea(this))
    , m_list(new RowStack(Color::surfaceSecondary))
    , m_frees(new LineLabel({}, Fonts::system(12), Color::textSecondary, this))
    , m_total(new LineLabel({}, Fonts::system(13, QFont::Bold), Color::textPrimary, this))
    , m_trashNote(new LineLabel({}, Fonts::system(11), Color::textSecondary, this))
    , m_confirm(new TintedButton({}, Color::danger, Fonts::system(12, QFont::DemiBold), this))
{
    setObjectName(QStringLiteral("ConfirmModelRemoveSheet"));
    setWindowTitle(tr("Remove Models"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // Wider where the system's fonts need it, so that the footer's note is never cut.
    setMinimumWidth(sheetWidth);
    ColorBinding::bind(this, QPalette::Window, Color::surface);
    setAutoFillBackground(true);

    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_explanation->setObjectName(QStringLiteral("sheetExplanation"));
    m_explanation->setWordWrap(true);
    m_explanation->setFont(Fonts::system(12));
    ColorBinding::bind(m_explanation, QPalette::WindowText, Color::textSecondary);

    m_list->setObjectName(QStringLiteral("doomedList"));
    m_scroll->setObjectName(QStringLiteral("doomedScrollArea"));
    m_scroll->setWidget(m_list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);

    m_frees->setObjectName(QStringLiteral("sheetFreesLabel"));
    m_total->setObjectName(QStringLiteral("sheetTotalLabel"));
    m_trashNote->setObjectName(QStringLiteral("sheetTrashNote"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("sheetCancelButton"));
    m_confirm->setObjectName(QStringLiteral("sheetConfirmButton"));
    // Return must not remove models: no button of the sheet is a default one.
    cancel->setAutoDefault(false);
    m_confirm->setAutoDefault(false);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(totalSpacing);
    footer->addWidget(m_frees);
    footer->addWidget(m_total);
    footer->addWidget(m_trashNote);
    footer->addStretch(1);
    footer->addWidget(cancel);
    footer->addSpacing(spacing - totalSpacing);
    footer->addWidget(m_confirm);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(m_title);
    column->addWidget(m_explanation);
    column->addWidget(m_scroll);
    column->addLayout(footer);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &ConfirmModelRemoveSheet::confirm);
    connect(&model, &AIModelsModel::changed, this, &ConfirmModelRemoveSheet::refresh);
    refresh();
}

QString ConfirmModelRemoveSheet::title(qsizetype models)
{
    return QStringLiteral("Remove %1 %2?")
        .arg(QString::number(models), QLatin1String(models == 1 ? "model" : "models"));
}

QString ConfirmModelRemoveSheet::explanation(qsizetype trashed, qsizetype byOllama)
{
    QStringList sentences;
    if (trashed > 0)
        sentences << (trashed == 1 ? QStringLiteral("This model goes")
                                   : QString::number(trashed) + QStringLiteral(" models go"))
                + QStringLiteral(" to the Trash; the space comes back when you empty it.");
    if (byOllama > 0)
        sentences << QStringLiteral("Ollama removes ")
                + (byOllama == 1 ? QStringLiteral("its model")
                                 : QString::number(byOllama) + QStringLiteral(" models"))
                + QStringLiteral(" permanently.");
    sentences << QStringLiteral("A model an app has open is left alone.");
    return sentences.join(u' ');
}

void ConfirmModelRemoveSheet::refresh()
{
    const QList<AIModel> selected = m_model.selectedModels();
    const qsizetype byOllama = std::count_if(selected.cbegin(), selected.cend(),
        [](const AIModel& model) { return model.source == AIModelSource::ollama; });
    const qsizetype trashed = selected.size() - byOllama;
    m_title->setText(title(selected.size()));
    m_explanation->setText(explanation(trashed, byOllama));
    QList<QWidget*> rows;
    for (const AIModel& model : selected)
        rows.append(listRow(model, m_list));
    m_list->arrange(rows);
    m_scroll->setFixedHeight(std::min(maximumListHeight, m_list->sizeHint().height()));
    m_frees->setText(
        m_model.selectionSharesOllamaData() ? QStringLiteral("Frees at least") : QStringLiteral("Frees"));
    m_total->setText(vellumtide::ByteCountFormatter::string(m_model.selectedFreesBytes()));
    m_trashNote->setVisible(trashed > 0);
    m_trashNote->setText(byOllama > 0 ? QStringLiteral("(the Trash part once emptied)")
                                      : QStringLiteral("once the Trash is emptied"));
    m_confirm->setText(byOllama > 0 ? QStringLiteral("Remove") : QStringLiteral("Move to Trash"));
    m_confirm->updateGeometry();
    adjustSize();
}

void ConfirmModelRemoveSheet::confirm()
{
    accept();
    m_model.removeSelected();
}

} // namespace mossgate
