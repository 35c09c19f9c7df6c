#pragma once

#include <QWidget>

namespace mossgate {

// The status dot of a container: green while it runs, a faded grey otherwise.
class ContainerStatusDot final : public QWidget {
public:
    ContainerStatusDot(bool running, int frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_running;
};

} // namespace mossgate
