#pragma once

class QMessageBox;

namespace mossgate {

// Keeps an alert as wide as its widest line of text, up to a comfortable width (about 520 px), and
// wraps only beyond it: the platform's narrow default wrapped a sentence with a path over three lines.
// A path too wide for that width is cut in its middle, so that both its start and its name still
// show, and the whole path is the text's tooltip.
namespace AlertWidth {

inline constexpr int comfortableWidth = 520;

// Sizes the box to its text as it is now, cutting paths that would not fit on one line.
void fit(QMessageBox& box);

// Sizes the box to its text each time it opens (the house style does this for every box).
void follow(QMessageBox& box);

} // namespace AlertWidth

} // namespace mossgate
