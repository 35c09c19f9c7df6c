#pragma once

#include "widgets/Palette.h"

#include <QPushButton>

namespace mossgate {

// A prominent push button: white text on a rounded fill of one palette colour (dark text where the fill
// is too light for white; faded while disabled).
// The colour is read when painting, so the button follows the appearance on every platform style.
class TintedButton : public QPushButton {
    Q_OBJECT
public:
    TintedButton(const QString& text, Color tint, const QFont& font, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color m_tint;
};

} // namespace mossgate
