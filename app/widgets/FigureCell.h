#pragma once

#include <QWidget>

namespace mossgate {

class LineLabel;

// One figure of a page's header: a value in bold monospaced digits over its caption.
class FigureCell : public QWidget {
    Q_OBJECT
public:
    // With a `partsName`, the value and the caption are named `<partsName>Value` and `<partsName>Label`.
    FigureCell(const QString& value, const QString& caption, const QString& partsName = {},
        QWidget* parent = nullptr);

    LineLabel* valueLabel() const { return m_value; }
    LineLabel* captionLabel() const { return m_caption; }

private:
    LineLabel* m_value;
    LineLabel* m_caption;
};

} // namespace mossgate
