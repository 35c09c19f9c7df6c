#pragma once

#include "widgets/Palette.h"

#include <QString>

class QFont;
class QLabel;
class QWidget;

namespace mossgate {

// A text that wraps onto as many lines as it needs, never cut, in a palette colour that follows the
// appearance.
QLabel* wrappingText(const QString& text, const QFont& font, Color color, QWidget* parent = nullptr);

} // namespace mossgate
