#pragma once

#include <QWidget>

namespace mossgate {

class LineLabel;

// The access state as a dot and a word on a capsule of the same colour: the colour of `text`.
class StatusPill : public QWidget {
public:
    explicit StatusPill(LineLabel* text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LineLabel* m_text;
};

} // namespace mossgate
