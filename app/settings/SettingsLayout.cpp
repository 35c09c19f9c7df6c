/*
 * Builds the widgets the Settings tabs have in common and handles two events in their life: a
 * failed save and a row's removal. The functions keep no state between calls; what they build
 * belongs to the parent passed in, except a labelledRow, which has none until it is put in a
 * layout.
 */
#include "settings/SettingsLayout.h"

#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/WrappingText.h"

#include "archive/ArchivesModel.h"
#include "base/UserDefaults.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate::SettingsLayout {

QVBoxLayout* column(QWidget* tab)
{
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    return layout;
}

QWidget* title(const QString& text, QWidget* parent)
{
    return new LineLabel(text, Fonts::system(15, QFont::Bold), Color::textPrimary, parent);
}

// The rows may come without a parent: adding them to the card's layout gives them to the card,
// which goes with the block. An empty `footer` leaves out the text under the card.
QWidget* section(const QString& header, const QList<QWidget*>& rows, const QString& footer, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new LineLabel(header, Fonts::system(13, QFont::DemiBold), Color::textPrimary, block));
    auto* card = new CardBackground(Color::surface, block);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 10, 12, 10);
    cardLayout->setSpacing(10);
    for (QWidget* row : rows)
        cardLayout->addWidget(row);
    layout->addWidget(card);
    if (!footer.isEmpty()) {
        QLabel* text = wrappingText(footer, Fonts::system(11), Color::textSecondary, block);
        text->setObjectName(QStringLiteral("sectionFooter"));
        layout->addWidget(text);
    }
    return block;
}

QWidget* labelledRow(QWidget* label, const QList<QWidget*>& trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(label);
    layout->addStretch();
    for (QWidget* widget : trailing)
        layout->addWidget(widget);
    return row;
}

// `parent` must not be null, as its pixel ratio is read to draw the 16 by 16 icon.
QToolButton* removeButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolTip(QCoreApplication::translate("SettingsLayout", "Remove"));
    button->setIcon(QIcon(Icons::tinted(QStringLiteral("minus.circle.fill"), Palette::color(Color::danger),
        { 16, 16 }, parent->devicePixelRatioF())));
    return button;
}

QWidget* setAsideNote(const QString& what, const QString& key, QWidget* parent)
{
    // The three values go into one arg() call, which replaces them in a single pass, so a "%3"
    // inside the file's path would stay as it is.
    QLabel* note = wrappingText(
        QCoreApplication::translate("SettingsLayout",
            "Some saved %1 could not be read and are not shown. What was stored is kept in %2 under \"%3\".")
            .arg(what, abbreviatedPath(vellumtide::UserDefaults::standard()->fileName()), key),
        Fonts::system(11), Color::textPrimary, parent);
    note->setObjectName(QStringLiteral("setAsideNote"));
    return note;
}

// open() returns at once, unlike exec(), so RulesStore::setRules can go on to emit rulesChanged
// after a failed save. The box deletes itself when closed.
void alertSaveFailed(QWidget* tab, const QString& message)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::Ok, tab->window());
    alert->setObjectName(QStringLiteral("saveFailedAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

// Dropping the parent takes the row out of its layout and also ends the parent's ownership, so
// deleteLater() has to follow or the row would never be freed. The deletion waits for the event
// loop, by which time the row's own signal has returned.
void dispose(QWidget* row)
{
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
}

} // namespace mossgate::SettingsLayout
