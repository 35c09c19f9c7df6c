#include "widgets/AppearanceMenu.h"

#include "base/UserDefaults.h"

#include <QActionGroup>
#include <QHash>
#include <QMenu>

namespace mossgate {

namespace {

// Desktop icon themes have no names for these symbols; the closest freedesktop ones stand in, and
// the button falls back to its text where the theme has none.
QIcon symbolIcon(const QString& name)
{
    static const QHash<QString, QString> themeNames {
        { QStringLiteral("circle.lefthalf.filled"), QStringLiteral("preferences-desktop-display") },
        { QStringLiteral("sun.max"), QStringLiteral("weather-clear") },
        { QStringLiteral("moon"), QStringLiteral("weather-clear-night") },
    };
    return QIcon::fromTheme(themeNames.value(name));
}

} // namespace

AppearanceMenu::AppearanceMenu(QWidget* parent)
    : QToolButton(parent)
    , current(storedAppearance(*vellumtide::UserDefaults::standard()))
    , choices(new QActionGroup(this))
{
    setObjectName(QStringLiteral("appearanceMenu"));
    setAccessibleName(tr("Appearance"));
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("appearanceChoices"));
    for (const AppAppearance appearance : allAppAppearances) {
        QAction* action = menu->addAction(symbolIcon(symbol(appearance)), title(appearance));
        action->setCheckable(true);
        action->setData(toString(appearance));
        choices->addAction(action);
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

void AppearanceMenu::showAppearance()
{
    setIcon(symbolIcon(symbol(current)));
    setText(title(current));
    setToolTip(tr("Appearance: %1").arg(title(current)));
    for (QAction* action : choices->actions())
        action->setChecked(action->data().toString() == toString(current));
}

} // namespace mossgate
