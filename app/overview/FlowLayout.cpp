/*
 * Breaks items into rows by width and places them. Size queries and real placement run the same
 * row breaking over freshly read size hints, so the height given for a width matches the rows that
 * setGeometry makes at that width. The layout owns its items until takeAt hands one out.
 */
#include "overview/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mossgate {

FlowLayout::FlowLayout(qreal spacing, qreal lineSpacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    qDeleteAll(m_items);
}

// With widths 40, 50 and 30, a spacing of 10 and a maxWidth of 100, the first two fill a row
// exactly (40 + 10 + 50) and the third, which would bring it to 140, starts another.
QList<FlowLayout::Row> FlowLayout::rows(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing)
{
    QList<Row> result { Row {} };
    for (int i = 0; i < sizes.size(); ++i) {
        const QSizeF size = sizes[i];
        if (!result.last().indices.isEmpty() && result.last().width + spacing + size.width() > maxWidth)
            result << Row {};
        Row& row = result.last();
        row.width += row.indices.isEmpty() ? size.width() : spacing + size.width();
        row.height = std::max(row.height, size.height());
        row.indices << i;
    }
    // The list starts with one empty row so that last() is valid from the first item on; without
    // items that row is left over and must go.
    result.removeIf([](const Row& row) { return row.indices.isEmpty(); });
    return result;
}

qreal FlowLayout::height(const QList<Row>& rows, qreal lineSpacing)
{
    qreal total = 0;
    for (const Row& row : rows)
        total += row.height;
    // Without rows the count of gaps would be -1 and the height negative, hence the lower bound of
    // 0.
    return total + lineSpacing * std::max<qsizetype>(rows.size() - 1, 0);
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items << item;
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // Ownership passes to the caller. Null past the end is what stops loops that take index 0
    // until nothing is left.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSizeF> FlowLayout::itemSizes() const
{
    QList<QSizeF> sizes;
    for (const QLayoutItem* item : m_items)
        sizes << QSizeF(item->sizeHint());
    return sizes;
}

// With no width given, everything stays on one row.
QSize FlowLayout::sizeHint() const
{
    const QList<Row> all = rows(itemSizes(), std::numeric_limits<qreal>::infinity(), m_spacing);
    qreal width = 0;
    for (const Row& row : all)
        width = std::max(width, row.width);
    return QSize(int(std::ceil(width)), int(std::ceil(height(all, m_lineSpacing))));
}

QSize FlowLayout::minimumSize() const
{
    return QSize(0, 0);
}

int FlowLayout::heightForWidth(int width) const
{
    // Rounded up, so that a fractional total still leaves the last row its full height.
    return int(std::ceil(height(rows(itemSizes(), width, m_spacing), m_lineSpacing)));
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QSizeF> sizes = itemSizes();
    qreal y = rect.y();
    for (const Row& row : rows(sizes, rect.width(), m_spacing)) {
        qreal x = rect.x();
        for (const int index : row.indices) {
            // x and y stay fractional and only each item's rectangle is rounded, so rounding
            // errors don't add up along a row.
            m_items[index]->setGeometry(QRectF(QPointF(x, y), sizes[index]).toRect());
            x += sizes[index].width() + m_spacing;
        }
        y += row.height + m_lineSpacing;
    }
}

} // namespace mossgate
