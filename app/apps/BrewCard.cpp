/*
 * Shows the state of Homebrew updates as a header, a progress line and two sections of rows, one
 * for casks and one for formulae. The constructor builds the fixed widgets; refresh() then fills
 * them on each change of the model and hands both lists to showRows(). The buttons call the model,
 * and their effect comes back through its changed signal. The exception is the Show All button,
 * which flips a flag held here and refreshes the card directly, as the model knows nothing of it.
 */
#include "apps/BrewCard.h"

#include "apps/AppsModel.h"
#include "apps/BrewRow.h"
#include "widgets/BusyIndicator.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/TintedButton.h"

#include "base/RelativeTime.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::BrewOutdatedItem;

namespace {
// The type matches QList::size(), which std::min in refresh() needs, as it takes two arguments of
// one type.
constexpr qsizetype formulaeShownAtFirst = 5;

QWidget* rule(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    ColorBinding::bind(line, QPalette::Window, Color::border);
    return line;
}

LineLabel* listHeading(const QString& title, QWidget* parent)
{
    return new LineLabel(title, Fonts::system(11, QFont::DemiBold), Color::textSecondary, parent);
}

// A section of the card: a rule, a heading, then the rows.
QWidget* section(QWidget* heading, QVBoxLayout*& rows, QWidget* parent)
{
    // The rows layout is handed back through the reference so that showRows() can refill it later
    // while the rule and heading stay in place. Hiding the returned block hides all three
    // together.
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(rule(block));
    // The heading may come without a parent; from here on the block owns it.
    heading->setParent(block);
    heading->setContentsMargins(14, 8, 14, 2);
    column->addWidget(heading);
    rows = new QVBoxLayout;
    rows->setSpacing(0);
    column->addLayout(rows);
    return block;
}
} // namespace

// section() and the two heading builders fill in the remaining member pointers, so the order
// matters: refresh() uses all of them and can run only after the last one is set.
BrewCard::BrewCard(AppsModel& model, QWidget* parent)
    : CardBackground(Color::surface, parent)
    , m_model(model)
    , m_progress(new LineLabel({}, Fonts::monospaced(10), Color::textSecondary, this, Qt::ElideRight))
{
    setObjectName(QStringLiteral("brewCard"));
    m_progress->setObjectName(QStringLiteral("brewProgressLine"));
    m_progress->setContentsMargins(14, 0, 14, 8);
    // The call also sets m_caskRows, which has no value before it.
    m_casks = section(listHeading(QStringLiteral("Apps"), nullptr), m_caskRows, this);
    m_casks->setObjectName(QStringLiteral("brewCasks"));
    m_formulae = section(formulaeHeading(), m_formulaRows, this);
    m_formulae->setObjectName(QStringLiteral("brewFormulae"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    column->addWidget(header());
    column->addWidget(m_progress);
    column->addWidget(m_casks);
    column->addWidget(m_formulae);
    connect(&model, &AppsModel::changed, this, &BrewCard::refresh);
    refresh();
}

QWidget* BrewCard::header()
{
    auto* row = new QWidget(this);
    m_status = new LineLabel({}, Fonts::system(11), Color::textSecondary, row, Qt::ElideRight);
    m_status->setObjectName(QStringLiteral("brewStatus"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new LineLabel(QStringLiteral("Homebrew"), Fonts::system(13, QFont::DemiBold), Color::textPrimary, row));
    texts->addWidget(m_status);

    m_busy = new BusyIndicator(16, row);
    m_busy->setObjectName(QStringLiteral("brewBusySpinner"));
    m_check = new QPushButton(QStringLiteral("Check for Updates"), row);
    m_check->setObjectName(QStringLiteral("checkForUpdatesButton"));
    m_check->setToolTip(QStringLiteral("Asks Homebrew for new versions (brew update)"));
    m_check->setAutoDefault(false);
    connect(m_check, &QPushButton::clicked, &m_model, [this] { m_model.checkForUpdates(); });
    m_updateAll = new TintedButton(QStringLiteral("Update All"), Color::accent, Fonts::system(11), row);
    m_updateAll->setObjectName(QStringLiteral("updateAllButton"));
    m_updateAll->setAutoDefault(false);
    connect(m_updateAll, &QPushButton::clicked, &m_model, [this] { m_model.upgradeAll(); });
    m_stop = new QPushButton(QStringLiteral("Stop After This One"), row);
    m_stop->setObjectName(QStringLiteral("stopAfterThisOneButton"));
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, &m_model, [this] { m_model.stopUpgradeAll(); });

    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(10);
    line->addLayout(texts, 1);
    line->addWidget(m_busy);
    line->addWidget(m_check);
    line->addWidget(m_updateAll);
    line->addWidget(m_stop);
    return row;
}

// Made without a parent, since section() takes the row over. It also creates m_showAll, which
// refresh() relies on.
QWidget* BrewCard::formulaeHeading()
{
    auto* row = new QWidget;
    m_showAll = new QPushButton(row);
    m_showAll->setObjectName(QStringLiteral("showAllFormulaeButton"));
    m_showAll->setFlat(true);
    m_showAll->setFont(Fonts::system(11));
    m_showAll->setAutoDefault(false);
    ColorBinding::bind(m_showAll, QPalette::ButtonText, Color::accent);
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        // The model does not change here, so no signal would follow; the card has to refresh
        // itself.
        m_showAllFormulae = !m_showAllFormulae;
        refresh();
    });
    auto* line = new QHBoxLayout(row);
    // No margins here, because section() sets them on the row widget and the layout's own would be
    // added to those.
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(listHeading(QStringLiteral("Command line tools"), row));
    line->addStretch(1);
    line->addWidget(m_showAll);
    return row;
}

// The cases are tried in order: no check yet, then a failed check, then the count. A failed check
// thus hides the count even if updates are pending. One pending item reads "1 update available",
// three read "3 updates available", and the time of the check follows the count or the up-to-date
// text when it is known.
QString BrewCard::statusText(const AppsModel& model)
{
    if (!model.hasCheckedBrew()) return QStringLiteral("Looking for updates…");
    if (model.brewCheckError()) return QStringLiteral("Could not check for updates: ") + *model.brewCheckError();
    const qsizetype pending = model.pendingOutdated().size();
    QString text = pending == 0 ? QStringLiteral("Everything is up to date")
                                : QString::number(pending) + QLatin1String(pending == 1 ? " update" : " updates")
            + QStringLiteral(" available");
    if (model.lastBrewCheck())
        text += QStringLiteral(" · checked ") + vellumtide::relativeTimeText(*model.lastBrewCheck());
    return text;
}

void BrewCard::refresh()
{
    const bool busy = m_model.isBrewBusy();
    m_status->setText(statusText(m_model));
    m_busy->setVisible(busy);
    m_check->setEnabled(!busy);
    // Update All and the stop button take turns, depending on isUpgradingAll(). The stop button is
    // not disabled while brew is busy, since that is when it is needed.
    m_updateAll->setVisible(!m_model.isUpgradingAll());
    m_updateAll->setEnabled(!busy && !m_model.upgradableNow().isEmpty());
    m_stop->setVisible(m_model.isUpgradingAll());
    m_progress->setVisible(!m_model.progressLine().isEmpty());
    m_progress->setText(m_model.progressLine());

    const QList<BrewOutdatedItem> casks = m_model.outdatedCasks();
    m_casks->setVisible(!casks.isEmpty());
    showRows(m_caskRows, casks);
    const QList<BrewOutdatedItem> formulae = m_model.outdatedFormulae();
    m_formulae->setVisible(!formulae.isEmpty());
    // With five formulae there is nothing more to show, so the button is hidden; with six it reads
    // "Show All 6" over the first five. The user's choice is kept while the button is hidden and
    // applies again if the list grows.
    m_showAll->setVisible(formulae.size() > formulaeShownAtFirst);
    m_showAll->setText(m_showAllFormulae ? QStringLiteral("Show Fewer")
                                         : QStringLiteral("Show All %1").arg(formulae.size()));
    // first(n) requires n to be no larger than the list, so the limit is cut to the size: three
    // formulae give min(3, 5) = 3 rows.
    showRows(m_formulaRows, m_showAllFormulae ? formulae : formulae.first(std::min(formulae.size(), formulaeShownAtFirst)));
}

// Rows are made again only when the list itself changed; each row follows the model on its own.
void BrewCard::showRows(QVBoxLayout* list, const QList<BrewOutdatedItem>& items)
{
    // What is on display is read back from the rows themselves, so there is no second copy of the
    // list to keep in step. The comparison below covers order as well: the same items in another
    // order are laid out again.
    QList<BrewOutdatedItem> shown;
    for (int index = 0; index < list->count(); ++index)
        if (auto* row = qobject_cast<BrewRow*>(list->itemAt(index)->widget())) shown.append(row->item());
    if (shown == items) return;
    // Later: the click that led here may still be on a row's stack.
    while (QLayoutItem* item = list->takeAt(0)) {
        // deleteLater() leaves the old row alive until control is back in the event loop, so it is
        // hidden now to keep it from showing beside the new ones. The layout item does not own the
        // row and can go at once.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    // The card is the parent only for a moment: addWidget() moves the row to the section's block,
    // so it hides with that section.
    for (const BrewOutdatedItem& item : items)
        list->addWidget(new BrewRow(m_model, item, this));
}

} // namespace mossgate
