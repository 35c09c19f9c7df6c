/*
 * Stacks two alternative rows above a caller-supplied button, each pushed to the right edge. The
 * constructor builds both rows and leaves both visible; showSelection then decides which one
 * stays, so a page calls it once before the first show and again after each change. The button is
 * reparented to this widget by the layout and belongs to it from then on.
 */
#include "widgets/SelectionSummary.h"

#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/TintedButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int summarySpacing = 7;
constexpr int bytesSpacing = 5;
} // namespace

SelectionSummary::SelectionSummary(TintedButton* action, QWidget* parent)
    : QWidget(parent)
    , m_nothingSelected(new LineLabel(tr("Nothing selected"), Fonts::system(11), Color::textSecondary, this))
    , m_selected(new QWidget(this))
    , m_bytes(new LineLabel({}, Fonts::monospaced(13, QFont::DemiBold), Color::textPrimary, m_selected))
{
    m_nothingSelected->setObjectName(QStringLiteral("nothingSelectedLabel"));
    m_bytes->setObjectName(QStringLiteral("selectedBytesLabel"));
    auto* selected = new QHBoxLayout(m_selected);
    selected->setContentsMargins(0, 0, 0, 0);
    selected->setSpacing(bytesSpacing);
    selected->addWidget(new LineLabel(tr("Selected"), Fonts::system(11), Color::textSecondary, m_selected));
    // The caption and the bytes share one container, so hiding m_selected takes both away
    // together.
    selected->addWidget(m_bytes);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(summarySpacing);
    column->addWidget(m_nothingSelected, 0, Qt::AlignRight);
    column->addWidget(m_selected, 0, Qt::AlignRight);
    column->addWidget(action, 0, Qt::AlignRight);
}

void SelectionSummary::showSelection(qsizetype count, const QString& bytes)
{
    // The bytes text is set even at a count of 0, where its row is hidden.
    m_nothingSelected->setVisible(count == 0);
    m_selected->setVisible(count > 0);
    m_bytes->setText(bytes);
}

} // namespace mossgate
