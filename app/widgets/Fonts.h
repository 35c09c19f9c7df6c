#pragma once

#include <QFont>

namespace mossgate {

// The system font at a size given in points of the interface's own scale (one point per logical
// pixel, as the layouts are measured), so that sizes read the same on every platform.
namespace Fonts {

QFont system(int points, QFont::Weight weight = QFont::Normal);
QFont monospaced(int points, QFont::Weight weight = QFont::Normal);
// A font for figures that change or stand in columns: the system font where its ten digits share one
// width (tabular digits), else the monospaced one, so that sizes never jitter as they change.
QFont figures(int points, QFont::Weight weight = QFont::Normal);

} // namespace Fonts

} // namespace mossgate
