#pragma once

#include <QWidget>

namespace mossgate {

// The red box that warns about volumes' data: a faint wash of the danger colour with rounded corners
// behind whatever it holds.
class WarningBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mossgate
