#pragma once

#include <QRect>

class QObject;
class QWidget;

namespace mossgate {

// Keeps every window whole on the screen it opens on: each time one is shown, it is moved (and, where it is
// larger than the screen's free area, made smaller) so that its frame lies inside that area. A window
// placed by the platform near the bottom edge lost its buttons below it.
namespace WholeOnScreen {

// The frame `frame` moved, and cut where it is larger, to lie inside `available`.
QRect fitted(const QRect& frame, const QRect& available);

// Fits each window of the application (a main window, a dialog, a sheet; never a menu or a tooltip, which
// the platform places) as it is shown, where a window manager places it after that, and as it grows, for as
// long as `owner` lives.
void fitEveryWindow(QObject& owner);

// Shows `window` (a window of its own, such as Settings) centred over `over` and whole on `over`'s screen
// where it is hidden, so that no window manager puts it where it pleases (openbox put Settings at the
// bottom-left edge, cut off); raises and activates it either way.
void showOver(QWidget& window, const QWidget& over);

} // namespace WholeOnScreen

} // namespace mossgate
