#pragma once

#include "widgets/CardBackground.h"

#include <QHash>
#include <QList>

class QVBoxLayout;

namespace mossgate {

// A card holding rows stacked without spacing, with a 1-point line in the border colour after every
// row but the last. Rows are arranged, not rebuilt: a row that stays keeps its widget and state.
class RowStack : public CardBackground {
    Q_OBJECT
public:
    explicit RowStack(Color color, QWidget* parent = nullptr);

    // Shows `rows` top to bottom in this order; rows held before and not listed are taken out and
    // deleted.
    void arrange(const QList<QWidget*>& rows);
    const QList<QWidget*>& rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QList<QWidget*> m_rows;
};

// The rows of a RowStack by key: showing a new list of keys reuses the row of every key shown
// before, makes rows only for new keys and drops the rest, so rows keep their widgets while their
// order changes.
template <typename Key, typename Row> class KeyedRows {
public:
    explicit KeyedRows(RowStack& stack)
        : m_stack(stack)
    {
    }

    // One row per value, in order: `keyOf(value)` identifies a value's row, `make(value)` makes the
    // row of a key not shown before.
    template <typename Value, typename KeyOf, typename Make>
    void show(const QList<Value>& values, KeyOf keyOf, Make make)
    {
        QHash<Key, Row*> kept;
        QList<QWidget*> order;
        for (const Value& value : values) {
            const Key key = keyOf(value);
            Row* row = m_rows.value(key);
            if (!row) row = make(value);
            kept.insert(key, row);
            order.append(row);
        }
        m_rows = kept;
        m_stack.arrange(order);
    }

    Row* row(const Key& key) const { return m_rows.value(key); }
    const QHash<Key, Row*>& all() const { return m_rows; }

private:
    RowStack& m_stack;
    QHash<Key, Row*> m_rows;
};

} // namespace mossgate
