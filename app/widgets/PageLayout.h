#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace mossgate {

// The frame that the detail pages of the scan share.
namespace PageLayout {

// Fills `page` with a vertical scroll area on the page background and returns the column inside it:
// 16 points of padding on every side, 12 points between blocks, content at the top.
QVBoxLayout* scrollingColumn(QWidget* page);

// The card shown in place of an empty list: a green check and `text` in secondary colour.
QWidget* emptyCard(const QString& text, QWidget* parent);

// A page's note of what it left alone and why: wrapped text in secondary colour, hidden until it has text.
QLabel* note(const QString& objectName);

} // namespace PageLayout

} // namespace mossgate
