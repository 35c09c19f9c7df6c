#pragma once

#include <QLayout>
#include <QList>
#include <QSizeF>

namespace mossgate {

// Places its items left to right at their ideal sizes and wraps them into further rows when the width
// runs out; rows align to the leading edge and their items to the row's top. Keeps no cache.
class FlowLayout : public QLayout {
public:
    // `spacing` between neighbours in a row, `lineSpacing` between rows.
    FlowLayout(qreal spacing, qreal lineSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    struct Row {
        QList<int> indices;
        qreal width = 0; // the items' widths plus one spacing between each two
        qreal height = 0; // the tallest item's

        bool operator==(const Row&) const = default;
    };

    // The row breaking: an item joins the current row unless the row already holds one and would then be
    // wider than `maxWidth` (exactly `maxWidth` still fits). An item wider than `maxWidth` gets a row of
    // its own. No items give no rows.
    static QList<Row> rows(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing);
    // The rows' heights plus the line spacing between them.
    static qreal height(const QList<Row>& rows, qreal lineSpacing);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> itemSizes() const;

    qreal m_spacing;
    qreal m_lineSpacing;
    QList<QLayoutItem*> m_items;
};

} // namespace mossgate
