#pragma once

#include <QWidget>

namespace mossgate {

class LineLabel;
class TintedButton;

// The selection corner of a page's header, right-aligned: "Nothing selected", or "Selected" with the
// bytes, over the page's button that acts on the selection.
class SelectionSummary : public QWidget {
    Q_OBJECT
public:
    explicit SelectionSummary(TintedButton* action, QWidget* parent = nullptr);

    LineLabel* nothingSelectedLabel() const { return m_nothingSelected; }
    LineLabel* bytesLabel() const { return m_bytes; }
    // Shows the bytes of a selection of `count` items, or that nothing is selected.
    void showSelection(qsizetype count, const QString& bytes);

private:
    LineLabel* m_nothingSelected;
    QWidget* m_selected;
    LineLabel* m_bytes;
};

} // namespace mossgate
