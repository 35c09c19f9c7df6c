#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QRect>
#include <QString>

class QPainter;

namespace mossgate {

// The measures and drawing steps the sidebar's rows share.
namespace RowPainting {

inline constexpr int verticalPadding = 3;
inline constexpr int horizontalInset = 6;
inline constexpr int spacing = 8;
inline constexpr int lineSpacing = 3;
inline constexpr int iconFrameWidth = 16;
inline constexpr int minimumSpacer = 4;

QColor translucentWhite(qreal opacity);

// The whole pixels `text` takes in `font`, rounded up so that it is never cut short.
int textWidth(const QFont& font, const QString& text);

// One line of text, cut at the end when it does not fit.
void paintText(
    QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color);

// A symbol drawn in one colour, centred in `frame` at `points` size.
void paintSymbol(
    QPainter& painter, const QRect& frame, const QString& symbol, int points, const QColor& color);

// A capsule with `text` inside, right-aligned in `rect` and centred vertically; returns its width.
int paintCapsule(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
    const QColor& textColor, const QColor& fill, QSize padding);

// A capsule with `text` placed with its left edge at `left`; returns its width.
int paintCapsuleAt(QPainter& painter, int left, int centerY, const QString& text, const QFont& font,
    const QColor& textColor, const QColor& fill, QSize padding);

} // namespace RowPainting

} // namespace mossgate
