#include "widgets/HouseStyle.h"

#include "widgets/AlertWidth.h"
#include "widgets/Palette.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace mossgate {

namespace {

constexpr qreal ringWidth = 2;
constexpr qreal ringRadius = 5;
constexpr qreal boxRadius = 3;
// The platform style draws a pull-down's arrow in the button's corner, over a label centred on the
// whole button; the extra width keeps the two apart.
constexpr int pullDownArrowRoom = 14;
// Around a checkbox without a label, the room its focus ring takes apart from the box: a ring laid on the
// box's edge vanishes into a ticked box's accent fill.
constexpr int checkRingRoom = 5;

// A checkbox shown without a label (a row's tick), whose focus ring goes round the box itself.
bool isBareCheckBox(const QStyleOption* option)
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    return button && button->text.isEmpty() && button->icon.isNull();
}

bool hasFocus(const QStyleOption* option)
{
    // Only focus the keyboard moved shows: a clicked button keeps focus, and a ring then reads as a frame.
    return option->state.testFlag(QStyle::State_HasFocus)
        && option->state.testFlag(QStyle::State_KeyboardFocusChange);
}

void paintRing(QPainter* painter, const QRect& rect)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Palette::color(Color::accent), ringWidth));
    painter->setBrush(Qt::NoBrush);
    const qreal inset = ringWidth / 2;
    painter->drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), ringRadius, ringRadius);
    painter->restore();
}

void paintCheckBox(QPainter* painter, const QStyleOption* option)
{
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    const bool on
        = option->state.testFlag(QStyle::State_On) || option->state.testFlag(QStyle::State_NoChange);
    const bool enabled = option->state.testFlag(QStyle::State_Enabled);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled) painter->setOpacity(Palette::disabledOpacity);
    painter->setPen(QPen(on ? Palette::color(Color::accent) : Palette::color(Color::textSecondary), 1.5));
    painter->setBrush(on ? Palette::color(Color::accent) : Palette::color(Color::surface));
    painter->drawRoundedRect(box, boxRadius, boxRadius);
    if (on) {
        painter->setPen(QPen(Palette::color(Color::surface), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (option->state.testFlag(QStyle::State_NoChange)) {
            painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                QPointF(box.right() - box.width() * 0.25, box.center().y()));
        } else {
            const QPointF tick[] = { { box.left() + box.width() * 0.22, box.top() + box.height() * 0.52 },
                { box.left() + box.width() * 0.42, box.top() + box.height() * 0.72 },
                { box.left() + box.width() * 0.78, box.top() + box.height() * 0.3 } };
            painter->drawPolyline(tick, 3);
        }
    }
    painter->restore();
}

} // namespace

HouseStyle::HouseStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void HouseStyle::install()
{
    if (!qobject_cast<HouseStyle*>(QApplication::style())) QApplication::setStyle(new HouseStyle);
}

void HouseStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (auto* box = qobject_cast<QMessageBox*>(widget)) AlertWidth::follow(*box);
    // Labels name folders, projects, apps and devices as they are: Qt would read a name that looks like a tag
    // ("web<b>01") as markup, show it otherwise and open what reads as a link. No label here shows markup.
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->textFormat() == Qt::AutoText)
        label->setTextFormat(Qt::PlainText);
}

QSize HouseStyle::sizeFromContents(
    ContentsType type, const QStyleOption* option, const QSize& contentsSize, const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (type == CT_ToolButton && button && button->features.testFlag(QStyleOptionToolButton::HasMenu)
        && !button->features.testFlag(QStyleOptionToolButton::MenuButtonPopup)
        && button->toolButtonStyle != Qt::ToolButtonIconOnly)
        size.rwidth() += pullDownArrowRoom;
    if (type == CT_CheckBox && isBareCheckBox(option)) size += QSize(2 * checkRingRoom, 2 * checkRingRoom);
    return size;
}

QRect HouseStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (!isBareCheckBox(option)) return QProxyStyle::subElementRect(element, option, widget);
    switch (element) {
    case SE_CheckBoxIndicator:
        return QProxyStyle::subElementRect(element, option, widget).translated(checkRingRoom, 0);
    case SE_CheckBoxFocusRect:
        return subElementRect(SE_CheckBoxIndicator, option, widget)
            .adjusted(-checkRingRoom, -checkRingRoom, checkRingRoom, checkRingRoom);
    default:
        return QProxyStyle::subElementRect(element, option, widget);
    }
}

void HouseStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
        paintCheckBox(painter, option);
        return;
    case PE_FrameFocusRect:
        // Every control that shows its focus asks for this frame: buttons, checkboxes, list rows.
        if (hasFocus(option)) paintRing(painter, option->rect);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void HouseStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // The platform style marks a focused push button by its bevel alone, which reads as no mark at all.
    if (element == CE_PushButton && hasFocus(option)) paintRing(painter, option->rect);
}

void HouseStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The platform's combo box shows its focus in a frame of its own, too faint on the dark fills.
    if (control == CC_ComboBox && hasFocus(option)) paintRing(painter, option->rect);
}

} // namespace mossgate
