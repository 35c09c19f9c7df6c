/*
 * Asks for confirmation before the selected simulator runtimes are deleted, listing them with the
 * space they free and the devices affected. The model owns the selection: refresh() rebuilds the
 * texts, rows and total from it at construction and after each change signal. confirm() passes no
 * list of its own but tells the model to delete what is selected at that moment.
 */
#include "simulators/ConfirmRuntimeDeleteSheet.h"

#include "simulators/PlatformSymbol.h"
#include "simulators/SimulatorsModel.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/RowStack.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>

namespace mossgate {

using vellumtide::SimulatorDevice;
using vellumtide::SimulatorRuntime;

namespace {
constexpr int sheetWidth = 520;

// Builds one row: platform symbol, name with version, and build on the left, with the stretch
// pushing the size to the right edge.
QWidget* listRow(const SimulatorRuntime& runtime, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("doomedRuntimeRow"));
    QHBoxLayout* line = ConfirmSheetFrame::listRowLine(row);
    line->addWidget(new SymbolLabel(platformSymbol(runtime.platform), 11, Color::textSecondary, 16, row));
    line->addWidget(new LineLabel(vellumtide::toString(runtime.platform) + u' ' + runtime.version,
        Fonts::system(12), Color::textPrimary, row));
    line->addWidget(new LineLabel(runtime.build, Fonts::monospaced(10), Color::textSecondary, row));
    line->addStretch(1);
    line->addWidget(new LineLabel(vellumtide::ByteCountFormatter::string(runtime.sizeBytes),
        Fonts::monospaced(11), Color::textSecondary, row));
    return row;
}
} // namespace

// The list is created in the initializers through a base class method, which works because the
// base is constructed first. Title and explanation are filled in by refresh() at the end.
ConfirmRuntimeDeleteSheet::ConfirmRuntimeDeleteSheet(SimulatorsModel& model, QWidget* parent)
    : ConfirmSheetFrame(tr("Delete Permanently"), {}, parent)
    , m_model(model)
    , m_list(addScrollingList(QStringLiteral("doomedList"), QStringLiteral("doomedScrollArea")))
    , m_total(new LineLabel({}, Fonts::monospaced(13, QFont::Bold), Color::textPrimary, this))
{
    addFooter();
    setObjectName(QStringLiteral("ConfirmRuntimeDeleteSheet"));
    setWindowTitle(tr("Delete Runtimes"));
    setFixedWidth(sheetWidth);
    // Device names come from the simulator tools and are shown as written.
    explanationLabel()->setTextFormat(Qt::PlainText);

    m_total->setObjectName(QStringLiteral("sheetTotalLabel"));
    totals()->addWidget(new LineLabel(tr("Frees"), Fonts::system(12), Color::textSecondary, this));
    totals()->addWidget(m_total);

    connect(confirmButton(), &QPushButton::clicked, this, &ConfirmRuntimeDeleteSheet::confirm);
    connect(&model, &SimulatorsModel::changed, this, &ConfirmRuntimeDeleteSheet::refresh);
    refresh();
}

QString ConfirmRuntimeDeleteSheet::title(qsizetype runtimes)
{
    // Whole sentences are kept for each form so that they can be translated separately; 0 takes
    // the plural.
    return runtimes == 1 ? tr("Delete %1 simulator runtime?").arg(runtimes)
                         : tr("Delete %1 simulator runtimes?").arg(runtimes);
}

// The first sentences are fixed. The one on devices is added for a count above 0, the one on
// running devices when `running` has names.
QString ConfirmRuntimeDeleteSheet::explanation(qsizetype devices, const QStringList& running)
{
    QString text
        = QStringLiteral("This is permanent: runtimes do not go to the Trash. You can download any of them "
                         "again in Xcode > Settings > Components.");
    if (devices > 0)
        text += QStringLiteral(" The %1 simulator %2 that run on them will be deleted too.")
                    .arg(QString::number(devices),
                        devices == 1 ? QStringLiteral("device") : QStringLiteral("devices"));
    if (!running.isEmpty())
        text += QStringLiteral(" %1 %2 running and will be shut down first.")
                    .arg(QLocale().createSeparatedList(running),
                        running.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    return text;
}

void ConfirmRuntimeDeleteSheet::refresh()
{
    // One copy of the selection feeds the title, both device queries and the rows, so they agree
    // with each other.
    const QList<SimulatorRuntime> runtimes = m_model.selectedRuntimes();
    titleLabel()->setText(title(runtimes.size()));
    QStringList running;
    for (const SimulatorDevice& device : m_model.devicesShutDownBy(runtimes))
        running.append(device.name);
    explanationLabel()->setText(explanation(m_model.devicesDeletedWith(runtimes).size(), running));
    QList<QWidget*> rows;
    for (const SimulatorRuntime& runtime : runtimes)
        rows.append(listRow(runtime, m_list));
    m_list->arrange(rows);
    scrollArea()->setVisible(!runtimes.isEmpty());
    // Order matters here: the list height is fitted once the new rows are in, and adjustSize()
    // comes last, when all texts are set. The width stays fixed at 520.
    fitListHeight();
    m_total->setText(vellumtide::ByteCountFormatter::string(m_model.selectedBytes()));
    adjustSize();
}

void ConfirmRuntimeDeleteSheet::confirm()
{
    // The sheet is accepted before the deletion is requested, so code that runs directly on
    // acceptance still finds the selection undeleted.
    accept();
    m_model.deleteSelectedRuntimes();
}

} // namespace mossgate
