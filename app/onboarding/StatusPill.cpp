/*
 * Draws a dot and a faint capsule behind a label, both in the label's current colour, read at each
 * paint; whoever recolours the label must see that the pill repaints.
 */
#include "onboarding/StatusPill.h"

#include "widgets/LineLabel.h"
#include "widgets/Palette.h"

#include <QHBoxLayout>
#include <QPainter>

namespace mossgate {

StatusPill::StatusPill(LineLabel* text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    auto* layout = new QHBoxLayout(this);
    // Left of the text lie a 9 inset, the 7 wide dot and a 6 gap, 22 in all.
    layout->setContentsMargins(9 + 7 + 6, 4, 9, 4);
    layout->addWidget(text);
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::translucent(m_text->color(), 0.12));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setBrush(Palette::color(m_text->color()));
    painter.drawEllipse(QRectF(9, (height() - 7) / 2.0, 7, 7));
}

} // namespace mossgate
