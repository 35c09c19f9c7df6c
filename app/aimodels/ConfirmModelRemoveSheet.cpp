/*
 * Asks for confirmation before the selected AI models are removed. The sheet keeps no list of its
 * own: refresh() reads the selection from the page model and rebuilds the title, explanation,
 * rows, total and button label from it, once at construction and again at every changed(). How the
 * selection splits between the Trash and Ollama decides the wording of the explanation, the note
 * and the button. confirm() closes the sheet and leaves the removal to the page model.
 */
#include "aimodels/ConfirmModelRemoveSheet.h"

#include "aimodels/AIModelsModel.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/RowStack.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>

namespace mossgate {

using vellumtide::AIModel;
using vellumtide::AIModelSource;

namespace {
constexpr int sheetWidth = 520;
constexpr int sourceColumnWidth = 84;

QWidget* listRow(const AIModel& model, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("doomedModelRow"));
    QHBoxLayout* line = ConfirmSheetFrame::listRowLine(row);
    auto* source
        = new LineLabel(vellumtide::displayName(model.source), Fonts::system(10), Color::textSecondary, row);
    source->setFixedWidth(sourceColumnWidth);
    line->addWidget(source);
    QString name = model.name;
    // Kept files are shown by file name without their folder, so a kept /models/a/notes.txt adds "
    // (its own files; notes.txt stay)" to the name.
    if (!model.keptFiles.isEmpty()) {
        QStringList kept;
        for (const QString& path : model.keptFiles)
            kept << QFileInfo(path).fileName();
        name += QStringLiteral(" (its own files; %1 stay)").arg(kept.join(QStringLiteral(", ")));
    }
    // The name takes the stretch and is elided in the middle, so a long one gives way to the
    // source and size columns and still shows its start and end.
    line->addWidget(new LineLabel(name, Fonts::system(12), Color::textPrimary, row, Qt::ElideMiddle), 1);
    line->addSpacing(8);
    line->addWidget(new LineLabel(vellumtide::ByteCountFormatter::string(model.freesBytes),
        Fonts::monospaced(11), Color::textSecondary, row));
    return row;
}
} // namespace

// The frame gets an empty title and explanation because refresh(), called last, fills them in
// along with the labels created empty here.
ConfirmModelRemoveSheet::ConfirmModelRemoveSheet(AIModelsModel& model, QWidget* parent)
    : ConfirmSheetFrame({}, {}, parent)
    , m_model(model)
    , m_list(addScrollingList(QStringLiteral("doomedList"), QStringLiteral("doomedScrollArea")))
    , m_frees(new LineLabel({}, Fonts::system(12), Color::textSecondary, this))
    , m_total(new LineLabel({}, Fonts::figures(13, QFont::Bold), Color::textPrimary, this))
    , m_trashNote(new LineLabel({}, Fonts::system(11), Color::textSecondary, this))
{
    addFooter();
    setObjectName(QStringLiteral("ConfirmModelRemoveSheet"));
    setWindowTitle(tr("Remove Models"));
    // Wider where the system's fonts need it, so that the footer's note is never cut.
    setMinimumWidth(sheetWidth);

    m_frees->setObjectName(QStringLiteral("sheetFreesLabel"));
    m_total->setObjectName(QStringLiteral("sheetTotalLabel"));
    m_trashNote->setObjectName(QStringLiteral("sheetTrashNote"));
    totals()->addWidget(m_frees);
    totals()->addWidget(m_total);
    totals()->addWidget(m_trashNote);

    connect(confirmButton(), &QPushButton::clicked, this, &ConfirmModelRemoveSheet::confirm);
    connect(&model, &AIModelsModel::changed, this, &ConfirmModelRemoveSheet::refresh);
    refresh();
}

QString ConfirmModelRemoveSheet::title(qsizetype models)
{
    return QStringLiteral("Remove %1 %2?")
        .arg(QString::number(models), QLatin1String(models == 1 ? "model" : "models"));
}

// With trashed 2 and byOllama 1 it reads "2 models go to the Trash; the space comes back when you
// empty it. Ollama removes its model permanently. A model an app has open is left alone." A count
// of zero drops its sentence; the last one is added regardless.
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
    // Whatever Ollama does not hold goes to the Trash: 3 selected with 1 from Ollama leaves 2.
    const qsizetype trashed = selected.size() - byOllama;
    titleLabel()->setText(title(selected.size()));
    explanationLabel()->setText(explanation(trashed, byOllama));
    QList<QWidget*> rows;
    for (const AIModel& model : selected)
        rows.append(listRow(model, m_list));
    m_list->arrange(rows);
    fitListHeight();
    // When the selection shares Ollama data, the total is worded as a lower bound.
    m_frees->setText(
        m_model.selectionSharesOllamaData() ? QStringLiteral("Frees at least") : QStringLiteral("Frees"));
    m_total->setText(vellumtide::ByteCountFormatter::string(m_model.selectedFreesBytes()));
    // A selection that is all Ollama's has nothing waiting in the Trash, so the note is hidden and
    // its text does not matter.
    m_trashNote->setVisible(trashed > 0);
    m_trashNote->setText(byOllama > 0 ? QStringLiteral("(the Trash part once emptied)")
                                      : QStringLiteral("once the Trash is emptied"));
    // One Ollama model is enough for the plain "Remove", since "Move to Trash" would be untrue for
    // it.
    confirmButton()->setText(byOllama > 0 ? QStringLiteral("Remove") : QStringLiteral("Move to Trash"));
    confirmButton()->updateGeometry();
    adjustSize();
}

// removeSelected() takes no list: it works on the page model's selection, not on the rows shown
// here.
void ConfirmModelRemoveSheet::confirm()
{
    accept();
    m_model.removeSelected();
}

} // namespace mossgate
