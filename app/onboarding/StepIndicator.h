#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace mossgate {

// One capsule per step, the current one long and in the accent colour; a change of step slides over.
class StepIndicator : public QWidget {
public:
    explicit StepIndicator(int count, QWidget* parent = nullptr);

    void setCurrent(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal position() const;

    int m_count;
    QVariantAnimation m_slide;
    int m_shown = -1;
};

} // namespace mossgate
