#include "simulators/ConfirmRuntimeDeleteSheet.h"

#include "simulators/PlatformSymbol.h"
#include "simulators/SimulatorsModel.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/RowStack.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::SimulatorRuntime;

namespace {
constexpr int sheetWidth = 520;
constexpr int padding = 20;
constexpr int spacing = 14;
constexpr int maximumListHeight = 260;
constexpr int rowHorizontalPadding = 12;
constexpr int rowVerticalPadding = 7;
constexpr int rowSpacing = 9;
constexpr int totalSpacing = 5;

QWidget* listRow(const SimulatorRuntime& runtime, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("doomedRuntimeRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(
        rowHorizontalPadding, rowVerticalPadding, rowHorizontalPadding, rowVerticalPadding);
    line->setSpacing(rowSpacing);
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

ConfirmRuntimeDeleteSheet::ConfirmRuntimeDeleteSheet(SimulatorsModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_title(new LineLabel({}, Fonts::system(16, QFont::Bold), Color::textPrimary, this))
    , m_explanation(new QLabel(this))
    , m_scroll(new QScrollArea(this))
    , m_list(new RowStack(Color::surfaceSecondary))
    , m_total(new LineLabel({}, Fonts::monospaced(13, QFont::Bold), Color::textPrimary, this))
    , m_confirm(
          new TintedButton(tr("Delete Permanently"), Color::danger, Fonts::system(12, QFont::DemiBold), this))
{
    setObjectName(QStringLiteral("ConfirmRuntimeDeleteSheet"));
    setWindowTitle(tr("Delete Runtimes"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(sheetWidth);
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
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);

    m_total->setObjectName(QStringLiteral("sheetTotalLabel"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("sheetCancelButton"));
    m_confirm->setObjectName(QStringLiteral("sheetConfirmButton"));
    // Return must never confirm a permanent deletion: no button of the sheet is a default one.
    cancel->setAutoDefault(false);
    m_confirm->setAutoDefault(false);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(totalSpacing);
    footer->addWidget(new LineLabel(tr("Frees"), Fonts::system(12), Color::textSecondary, this));
    footer->addWidget(m_total);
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
    connect(m_confirm, &QPushButton::clicked, this, &ConfirmRuntimeDeleteSheet::confirm);
    connect(&model, &SimulatorsModel::changed, this, &ConfirmRuntimeDeleteSheet::refresh);
    refresh();
}

QString ConfirmRuntimeDeleteSheet::title(qsizetype runtimes)
{
    return runtimes == 1 ? tr("Delete %1 simulator runtime?").arg(runtimes)
                         : tr("Delete %1 simulator runtimes?").arg(runtimes);
}

QString ConfirmRuntimeDeleteSheet::explanation(qsizetype devices)
{
    QString text
        = QStringLiteral("This is permanent: runtimes do not go to the Trash. You can download any of them "
                         "again in Xcode > Settings > Components.");
    if (devices > 0)
        text += QStringLiteral(" The %1 simulator %2 that run on them will be deleted too.")
                    .arg(QString::number(devices),
                        devices == 1 ? QStringLiteral("device") : QStringLiteral("devices"));
    return text;
}

void ConfirmRuntimeDeleteSheet::refresh()
{
    const QList<SimulatorRuntime> runtimes = m_model.selectedRuntimes();
    m_title->setText(title(runtimes.size()));
    m_explanation->setText(explanation(m_model.devicesDeletedWith(runtimes).size()));
    QList<QWidget*> rows;
    for (const SimulatorRuntime& runtime : runtimes)
        rows.append(listRow(runtime, m_list));
    m_list->arrange(rows);
    m_scroll->setVisible(!runtimes.isEmpty());
    m_scroll->setFixedHeight(std::min(maximumListHeight, m_list->sizeHint().height()));
    m_total->setText(vellumtide::ByteCountFormatter::string(m_model.selectedBytes()));
    adjustSize();
}

void ConfirmRuntimeDeleteSheet::confirm()
{
    accept();
    m_model.deleteSelectedRuntimes();
}

} // namespace mossgate
