#pragma once

#include <QStringList>

class QWidget;

namespace mossgate::test {

// Every visible label, button, icon and checkbox of `window` whose drawn colour falls short of WCAG
// contrast against the background drawn behind it (4.5:1 for text, 3:1 for icons and checkbox
// borders, and the parts a widget that paints its own graphics names in its "graphicParts" property),
// and every chosen option of a segmented choice whose fill falls short of 3:1 against the
// options beside it, one line each naming the widget and both colours. Reads the pixels the window paints, so
// selected rows, cards and stylesheets count as they look.
QStringList contrastFailures(QWidget& window);

// The WCAG contrast ratio of two opaque colours, from 1 to 21.
double contrastRatio(const QColor& first, const QColor& second);

} // namespace mossgate::test
