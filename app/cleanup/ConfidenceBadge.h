#pragma once

#include "widgets/Palette.h"

#include <QWidget>

namespace mossgate {

// An item's confidence as a capsule of its colour, the text over a faint fill of the same colour.
class ConfidenceBadge : public QWidget {
public:
    ConfidenceBadge(const QString& text, Color color, QWidget* parent);

    const QString& text() const { return m_text; }
    // What the row now knows of the item changed its confidence.
    void showAs(const QString& text, Color color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Color m_color = Color::textSecondary;
};

} // namespace mossgate
