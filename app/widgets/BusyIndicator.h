#pragma once

#include <QTimer>
#include <QWidget>

namespace mossgate {

// An indeterminate spinner: an arc in the secondary text colour that turns while the widget is shown.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    // `diameter` in points: 16 for a small control, 12 for a mini one.
    explicit BusyIndicator(int diameter, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_turn;
    int m_angle = 0;
};

} // namespace mossgate
