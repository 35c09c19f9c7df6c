/*
 * Keeps one value, `current`, in step with the button's icon, text, tooltip and the checked entry
 * of its menu. The constructor reads the value from the user defaults and builds one checkable
 * action per appearance. A click runs choose(), which stores and applies the value and then
 * refreshes the button through showAppearance(). A palette change remakes the icon alone, and the
 * first show applies the stored value once.
 */
#include "widgets/AppearanceMenu.h"

#include "base/UserDefaults.h"
#include "widgets/Icons.h"
#include "widgets/Palette.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace mossgate {

AppearanceMenu::AppearanceMenu(QWidget* parent)
    : QToolButton(parent)
    , current(storedAppearance(*vellumtide::UserDefaults::standard()))
    , choices(new QActionGroup(this))
{
    setObjectName(QStringLiteral("appearanceMenu"));
    setAccessibleName(tr("Appearance"));
    setPopupMode(QToolButton::InstantPopup);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("appearanceChoices"));
    for (const AppAppearance appearance : allAppAppearances) {
        QAction* action = menu->addAction(Icons::icon(symbol(appearance)), title(appearance));
        action->setCheckable(true);
        action->setData(toString(appearance));
        choices->addAction(action);
        // `triggered` is not emitted by setChecked(), so showAppearance() can move the check mark
        // without running choose() again.
        connect(action, &QAction::triggered, this, [this, appearance] { choose(appearance); });
    }
    setMenu(menu);
    showAppearance();
}

void AppearanceMenu::choose(AppAppearance appearance)
{
    current = appearance;
    storeAppearance(*vellumtide::UserDefaults::standard(), appearance);
    applyAppearance(appearance);
    showAppearance();
}

void AppearanceMenu::showEvent(QShowEvent* event)
{
    QToolButton::showEvent(event);
    if (appliedOnce) return;
    appliedOnce = true;
    applyAppearance(current);
}

void AppearanceMenu::paintEvent(QPaintEvent*)
{
    // The symbol alone says what the button does; the pull-down arrow would crowd it. (A style sheet
    // hid the arrow before, but froze the button's colours at the appearance it was polished in.)
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features &= ~QStyleOptionToolButton::HasMenu;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

void AppearanceMenu::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    // The icon is tinted with the text colour of the moment it is made, so it would keep the old
    // colour after a palette change.
    if (event->type() == QEvent::PaletteChange) showSymbol();
}

void AppearanceMenu::showSymbol()
{
    setIcon(
        Icons::tinted(symbol(current), Palette::color(Color::textPrimary), iconSize(), devicePixelRatio()));
}

void AppearanceMenu::showAppearance()
{
    showSymbol();
    setText(title(current));
    setToolTip(tr("Appearance: %1").arg(title(current)));
    // The actions are matched by the string the constructor stored as their data, so both sides
    // must come from toString().
    for (QAction* action : choices->actions())
        action->setChecked(action->data().toString() == toString(current));
}

} // namespace mossgate
