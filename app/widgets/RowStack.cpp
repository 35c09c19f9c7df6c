/*
 * Keeps the layout and m_rows in the same order, and paints separators from the rows' laid-out
 * positions. The card owns the rows it is given, and one left out of the next list is deleted.
 */
#include "widgets/RowStack.h"

#include <QPainter>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int separatorHeight = 1;
}

RowStack::RowStack(Color color, QWidget* parent)
    : CardBackground(color, parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The gap between two rows is where the separator line is painted.
    m_layout->setSpacing(separatorHeight);
}

void RowStack::arrange(const QList<QWidget*>& rows)
{
    if (rows == m_rows) return;
    // Rows that stay are taken out too, so that adding them again below gives the new order.
    for (QWidget* row : std::as_const(m_rows)) {
        m_layout->removeWidget(row);
        if (!rows.contains(row)) {
            // Deletion waits for the event loop, so the row is hidden now.
            row->hide();
            row->deleteLater();
        }
    }
    for (QWidget* row : rows) {
        m_layout->addWidget(row);
        row->show();
    }
    m_rows = rows;
    update();
}

void RowStack::paintEvent(QPaintEvent* event)
{
    CardBackground::paintEvent(event);
    QPainter painter(this);
    for (qsizetype i = 0; i + 1 < m_rows.size(); ++i) {
        // bottom() is the row's last pixel line, so + 1 lands in the gap.
        const int top = m_rows.at(i)->geometry().bottom() + 1;
        painter.fillRect(QRect(0, top, width(), separatorHeight), Palette::color(Color::border));
    }
}

} // namespace mossgate
