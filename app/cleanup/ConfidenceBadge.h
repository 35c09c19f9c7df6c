#pragma once

#include "widgets/Palette.h"

#include <QWidget>

namespace mossgate {

// An item's confidence as a capsule of its colour, the text over a faint fill of the same colour.
class ConfidenceBadge : public QWidget {
public:
    ConfidenceBadge(const QString& text, Color color, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Color m_color;
};

} // namespace mossgate
