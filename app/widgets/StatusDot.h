#pragma once

#include "widgets/Palette.h"

#include <QWidget>

namespace mossgate {

// A filled dot of a palette colour, read when painting.
class StatusDot : public QWidget {
public:
    StatusDot(Color color, int diameter, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color m_color;
};

} // namespace mossgate
