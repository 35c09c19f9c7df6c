/*
 * Builds a tool button that opens on click with an empty menu, which the caller fills through the
 * button.
 */
#include "widgets/MenuButton.h"

#include "widgets/Fonts.h"
#include "widgets/Icons.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace mossgate {

QToolButton* makeMenuButton(const QString& text, const QString& symbol, QWidget* holder)
{
    auto* button = new QToolButton(holder);
    button->setText(text);
    button->setIcon(Icons::icon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFont(Fonts::system(11, QFont::Medium));
    // setMenu takes no ownership, so the button is also made the menu's parent.
    button->setMenu(new QMenu(button));
    // Installs itself on `holder`, which must not have a layout yet.
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    holder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace mossgate
