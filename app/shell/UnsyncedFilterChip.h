#pragma once

#include <QAbstractButton>

namespace mossgate {

class ScanSession;

// The chip in the "Projects" header: how many projects hold unsynced work, and a switch that shows only those
// (and the projects that contain one). Hidden while there are none and the filter is off.
class UnsyncedFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit UnsyncedFilterChip(ScanSession& session, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    bool isOn() const;

    ScanSession& m_session;
};

} // namespace mossgate
