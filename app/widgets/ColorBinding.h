#pragma once

#include "widgets/Palette.h"

#include <QPalette>

class QWidget;

namespace mossgate {

// Keeps palette roles of a widget in application colours: sets them now and again before the widget
// paints under another colour scheme (a new appearance), so plain Qt widgets follow the light and
// dark values without being rebuilt. A widget holds one binding per role: binding a role again
// replaces its colour, and the binding goes with the widget.
namespace ColorBinding {

void bind(QWidget* widget, QPalette::ColorRole role, Color color);

} // namespace ColorBinding

} // namespace mossgate
