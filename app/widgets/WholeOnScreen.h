#pragma once

#include <QRect>

class QWidget;

namespace mossgate {

// Keeps a window whole on the screen it opens on: each time it is shown, it is moved (and, where it is
// larger than the screen's free area, made smaller) so that its frame lies inside that area. A window
// placed from a remembered position or by the platform near the bottom edge lost its buttons below it.
namespace WholeOnScreen {

// The frame `frame` moved, and cut where it is larger, to lie inside `available`.
QRect fitted(const QRect& frame, const QRect& available);

// Fits `window` each time it is shown (the house style does this for every window).
void follow(QWidget& window);

} // namespace WholeOnScreen

} // namespace mossgate
