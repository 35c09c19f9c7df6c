#pragma once

#include <QToolButton>

namespace mossgate {

// One option of a SegmentedToggle: its label, on the thumb in the selection colour with white text while
// it is the chosen one, else on the toggle's track. Faded while disabled; the accent ring shows keyboard
// focus.
class ToggleSegment : public QToolButton {
    Q_OBJECT
public:
    ToggleSegment(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mossgate
