#pragma once

#include "widgets/CardBackground.h"

namespace mossgate {

// The card at the top of an inventory page: the page's title over its description, the selection
// corner at the right (top-aligned), and below them the row of the page's figures and actions.
class PageHeaderCard : public CardBackground {
    Q_OBJECT
public:
    // `selectionGap`: the points between the description and the selection corner.
    PageHeaderCard(const QString& title, const QString& description, QWidget* selection, QWidget* figures,
        int selectionGap = 28, QWidget* parent = nullptr);
};

} // namespace mossgate
