#pragma once

#include "widgets/Palette.h"

#include <QString>
#include <QWidget>

namespace mossgate {

// A platform symbol drawn in one palette colour, centred in a frame of fixed width. The colour is
// read when painting, so the mark follows the appearance.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, int points, Color color, int frameWidth, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    Color color() const { return m_color; }
    void setColor(Color color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_points;
    Color m_color;
};

} // namespace mossgate
