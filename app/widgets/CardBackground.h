#pragma once

#include "widgets/Palette.h"

#include <QWidget>

namespace mossgate {

// A panel drawn as a card: a rounded rectangle (radius 10) filled with the chosen palette colour and
// outlined inside its edge with the border colour at 1 point. It adds no margins or shadow; the caller
// lays out the content in it. Colours are read when painting, so the card follows the appearance.
class CardBackground : public QWidget {
    Q_OBJECT
public:
    explicit CardBackground(Color color, QWidget* parent = nullptr);

    Color color() const { return fill; }
    void setColor(Color color);

    // Paints a card into `rect`, for delegates and views that draw cards themselves.
    static void paint(QPainter& painter, const QRectF& rect, Color color);

    static constexpr qreal cornerRadius = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color fill;
};

} // namespace mossgate
