#pragma once

#include "widgets/Palette.h"

#include <QList>
#include <QString>

class QToolButton;
class QVBoxLayout;
class QWidget;

namespace mossgate {

// The pieces the Settings tabs share.
namespace SettingsLayout {

// The application object's property that holds the build number, set at start-up.
inline constexpr char buildNumberProperty[] = "buildNumber";

// Lays `tab` out as a column padded by 20 points, 12 points between its children.
QVBoxLayout* column(QWidget* tab);

// A bold title at 15 points.
QWidget* title(const QString& text, QWidget* parent);
// A grouped block: a header, its rows on a card, and an optional footer under it.
QWidget* section(const QString& header, const QList<QWidget*>& rows, const QString& footer, QWidget* parent);
// A row with `label` at the leading edge and `trailing` at the other, 10 points apart.
QWidget* labelledRow(QWidget* label, const QList<QWidget*>& trailing);

// The borderless remove button of a row, a minus in the destructive colour.
QToolButton* removeButton(const QString& objectName, QWidget* parent);

// The note of a tab whose stored list did not all decode at start: "Some saved <what> could not be read
// and are not shown. What was stored is kept in <settings file> under "<key>"."
QWidget* setAsideNote(const QString& what, const QString& key, QWidget* parent);

// Says, in a sheet over `tab`'s window, that a change could not be kept; the tab stays usable.
void alertSaveFailed(QWidget* tab, const QString& message);

// Takes a row out of its view now and deletes it on a later turn, so that a row can remove itself from
// inside one of its own signals.
void dispose(QWidget* row);

} // namespace SettingsLayout

} // namespace mossgate
