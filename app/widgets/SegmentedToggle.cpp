/*
 * Leaves the choice to an exclusive button group and paints only the track behind the option
 * buttons. A click travels from the group's idClicked to picked(). setChosen() checks a button in
 * code, which does not emit idClicked, so owners can call it from a picked() handler without a
 * loop.
 */
#include "widgets/SegmentedToggle.h"

#include "widgets/Palette.h"
#include "widgets/ToggleSegment.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>

namespace mossgate {

namespace {
constexpr qreal trackRadius = 6;
} // namespace

SegmentedToggle::SegmentedToggle(QWidget* parent)
    : QWidget(parent)
    , m_options(new QButtonGroup(this))
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    connect(m_options, &QButtonGroup::idClicked, this, &SegmentedToggle::picked);
}

QToolButton* SegmentedToggle::addOption(int id, const QString& text, const QString& name)
{
    auto* option = new ToggleSegment(text, this);
    option->setObjectName(name);
    m_options->addButton(option, id);
    m_row->addWidget(option);
    return option;
}

void SegmentedToggle::setChosen(int id)
{
    // An id that no option has leaves the choice as it was.
    if (QAbstractButton* option = m_options->button(id)) option->setChecked(true);
}

int SegmentedToggle::chosen() const
{
    // Gives -1 while no option is checked.
    return m_options->checkedId();
}

void SegmentedToggle::paintEvent(QPaintEvent*)
{
    // The track is the page's own background sunk into the card, so the thumb in the selection colour
    // stands out from it in both appearances.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(Palette::disabledOpacity);
    painter.setPen(QPen(Palette::color(Color::border), 1));
    painter.setBrush(Palette::color(Color::appBackground));
    const qreal half = 0.5;
    // A 1-point pen is centred on its outline; the half-point inset keeps the whole stroke inside
    // the widget, from 0 to 1 at the left edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), trackRadius, trackRadius);
}

} // namespace mossgate
