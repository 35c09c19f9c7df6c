#pragma once

#include <QMetaType>
#include <QString>

class QPainter;
class QRect;
class QSize;

namespace mossgate {

// The generic sidebar row: a symbol, a title, a one-line subtitle and, when there is one, a byte
// figure in a capsule. Every feature row and the archived-projects row are drawn as one.
struct SystemRow {
    QString icon; // a platform symbol name
    QString title;
    QString subtitle;
    qint64 bytes = 0; // 0 or less: no figure

    bool operator==(const SystemRow&) const = default;

    // Emphasised is the look of the selected row in an active window: white texts and marks over the
    // list's highlight.
    void paint(QPainter& painter, const QRect& rect, bool emphasised) const;
    static QSize sizeHint();

    // The byte figure at the right edge of `rect`, as every row draws it; returns the space it took
    // (none for a count below 1).
    static int paintBytes(QPainter& painter, const QRect& rect, qint64 bytes, bool emphasised);
    // The width that figure takes.
    static int bytesWidth(qint64 bytes);
};

} // namespace mossgate

Q_DECLARE_METATYPE(mossgate::SystemRow)
