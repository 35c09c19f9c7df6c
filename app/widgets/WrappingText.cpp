/*
 * Builds a word-wrapping QLabel whose text colour is bound through ColorBinding; with a null
 * parent the caller owns it.
 */
#include "widgets/WrappingText.h"

#include "widgets/ColorBinding.h"

#include <QLabel>

namespace mossgate {

QLabel* wrappingText(const QString& text, const QFont& font, Color color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(font);
    ColorBinding::bind(label, QPalette::WindowText, color);
    return label;
}

} // namespace mossgate
