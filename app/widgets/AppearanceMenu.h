#pragma once

#include "widgets/AppAppearance.h"

#include <QToolButton>

class QActionGroup;

namespace mossgate {

// The toolbar's appearance menu: a pull-down of System, Light and Dark, checked on the stored
// setting. Choosing one stores it in the application's user defaults and applies it at once. The
// stored setting is applied again when the menu first comes on screen, so that the window follows
// the setting from its first frame.
class AppearanceMenu : public QToolButton {
    Q_OBJECT
public:
    explicit AppearanceMenu(QWidget* parent = nullptr);

    AppAppearance appearance() const { return current; }
    // Stores, applies and shows a choice, as picking it from the menu does.
    void choose(AppAppearance appearance);

protected:
    void showEvent(QShowEvent* event) override;
    // Redraws the symbol in the new text colour when the appearance changes.
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showAppearance();
    void showSymbol();

    AppAppearance current;
    QActionGroup* choices;
    bool appliedOnce = false;
};

} // namespace mossgate
