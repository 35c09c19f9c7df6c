#pragma once

#include "widgets/RowStack.h"

class QHBoxLayout;

namespace mossgate {

class LineLabel;

// A card of rows under a header: the section's title over a one-line note, cut at its end when the
// card is narrow, and whatever the section adds right of them. The header stays the first row
// whatever rows the card shows.
class SectionCard : public RowStack {
    Q_OBJECT
public:
    SectionCard(const QString& title, const QString& note, QWidget* parent = nullptr);

    QWidget* header() const { return m_header; }
    LineLabel* noteLabel() const { return m_note; }
    // Puts `widget` at the header's right end.
    void addToHeader(QWidget* widget);
    // Shows `rows` under the header, as RowStack::arrange does.
    void showRows(const QList<QWidget*>& rows);

private:
    QWidget* m_header;
    LineLabel* m_note;
    QHBoxLayout* m_line;
};

} // namespace mossgate
