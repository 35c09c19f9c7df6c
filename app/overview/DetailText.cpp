/*
 * Paints its text word-wrapped from the top left in a fixed-height box, repainting whenever the
 * text is set.
 */
#include "overview/DetailText.h"

#include "widgets/Fonts.h"
#include "widgets/Palette.h"

#include <QPainter>

namespace mossgate {

namespace {
constexpr int detailHeight = 28;
} // namespace

DetailText::DetailText(QWidget* parent)
    : QWidget(parent)
{
    setFont(Fonts::system(11));
    setFixedHeight(detailHeight);
    // The width comes from the layout alone, so long text never asks for more room.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void DetailText::setText(const QString& text)
{
    m_text = text;
    update();
}

void DetailText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Palette::color(Color::textSecondary));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

} // namespace mossgate
