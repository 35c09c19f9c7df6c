#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace mossgate {

// A small bordered button that opens a menu, labelled with a text and a platform symbol, laid out
// alone inside `holder` (which takes the button's size).
QToolButton* makeMenuButton(const QString& text, const QString& symbol, QWidget* holder);

} // namespace mossgate
