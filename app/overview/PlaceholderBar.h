#pragma once

#include <QWidget>

namespace mossgate {

// The disk bar's stand-in while the disk's figures are missing: a bar of the same height on the
// secondary surface.
class PlaceholderBar : public QWidget {
public:
    explicit PlaceholderBar(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mossgate
