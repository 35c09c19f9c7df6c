#pragma once

#include <QProxyStyle>

namespace mossgate {

// The platform style with what it leaves faint in the application's palettes: a focus ring in the
// accent colour around whichever control has keyboard focus (apart from a row's checkbox, not on its
// edge), and checkbox borders in the secondary
// text colour, which stay visible on the dark rows, and room between a pull-down's label and its arrow.
// Colours are read when painting. Alerts size to their text (AlertWidth).
class HouseStyle : public QProxyStyle {
    Q_OBJECT
public:
    HouseStyle();

    // Makes the house style the application's, once. Main thread.
    static void install();

    using QProxyStyle::polish;
    void polish(QWidget* widget) override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
        const QWidget* widget) const override;
    QRect subElementRect(
        SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget) const override;
};

} // namespace mossgate
