#pragma once

#include "widgets/Palette.h"

#include <QWidget>

namespace mossgate {

// A line one point high across its parent, in a palette colour read when painting.
class Rule : public QWidget {
public:
    Rule(Color color, qreal opacity, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color m_color;
    qreal m_opacity;
};

} // namespace mossgate
