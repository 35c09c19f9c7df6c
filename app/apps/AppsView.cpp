/*
 * Builds the Apps page once, then keeps it in step with the model: AppsModel::changed runs
 * refresh(), which sets what is visible and enabled and calls one show method for each part.
 * Clicks go to the model, whose next change redraws the page; expanding a row is handled here
 * instead. The set of expanded paths, the rows by app path and the number of failure lines on
 * display are kept here between refreshes. The header has to exist before the first refresh(),
 * which uses the widgets made for it.
 */
#include "apps/AppsView.h"

#include "apps/AppRow.h"
#include "apps/AppsModel.h"
#include "apps/BrewCard.h"
#include "apps/LeftoversCard.h"
#include "apps/RemoveAppSheet.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardBackground.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/PageLayout.h"
#include "widgets/RowStack.h"
#include "widgets/StateAlert.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::InstalledApp;
using vellumtide::ByteCountFormatter::string;

namespace {
// The figure has no parent at first. showFigures() adds it to a layout already installed on the
// header card, and that layout makes the card its parent.
QWidget* headerFigure(const QString& value, const QString& caption)
{
    auto* figure = new QWidget;
    figure->setObjectName(QStringLiteral("headerFigure"));
    auto* column = new QVBoxLayout(figure);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(
        new LineLabel(value, Fonts::monospaced(13, QFont::DemiBold), Color::textPrimary, figure));
    column->addWidget(new LineLabel(caption, Fonts::system(10), Color::textSecondary, figure));
    return figure;
}
} // namespace

// The heading is created with the list as its parent, so m_appList must stay declared before
// m_appListHeading. In the failures callback the count is reset before dismissFailures() runs:
// after three shown lines the model gets 3 and m_failuresShown is already 0, so a refresh() during
// that call can store a new count without it being overwritten.
AppsView::AppsView(AppsModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_appList(new RowStack(Color::surface))
    , m_appListHeading(sectionHeading(QStringLiteral("Installed apps"),
          QStringLiteral(
              "Sorted by app and data together. Data is matched by each app's identifier; folders only "
              "named like an app are marked \"possibly related\"."),
          m_appList))
    , m_leftovers(new LeftoversCard(model))
    , m_failures(
          new StateAlert(this, QStringLiteral("failuresAlert"), QStringLiteral("Something did not work"),
              [this] { m_model.dismissFailures(std::exchange(m_failuresShown, 0)); }))
    , m_refusal(new StateAlert(this, QStringLiteral("refusalAlert"), QStringLiteral("Nothing was removed"),
          [this] { m_model.dismissRefusal(); }))
{
    setObjectName(QStringLiteral("AppsView"));
    m_appList->setObjectName(QStringLiteral("appListCard"));
    QVBoxLayout* page = PageLayout::scrollingColumn(this);
    page->addWidget(headerCard());
    // Asked once, at construction: without brew, m_brew stays null for the life of this page.
    if (model.brewInstalled()) {
        m_brew = new BrewCard(model);
        page->addWidget(m_brew);
    }
    page->addWidget(m_appList);
    page->addWidget(m_leftovers);
    connect(&model, &AppsModel::changed, this, &AppsView::refresh);
    // The model may have changed before this page was connected, so the first refresh is called
    // directly. It comes last because it uses the spinner, the reload button and the figures
    // layout that headerCard() creates.
    refresh();
}

QWidget* AppsView::sectionHeading(const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* heading = new QWidget(parent);
    heading->setObjectName(QStringLiteral("sectionHeading"));
    auto* column = new QVBoxLayout(heading);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(3);
    column->addWidget(new LineLabel(title, Fonts::system(13, QFont::DemiBold), Color::textPrimary, heading));
    column->addWidget(wrappedText(subtitle, 11, heading));
    return heading;
}

QLabel* AppsView::wrappedText(const QString& text, int points, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Fonts::system(points));
    ColorBinding::bind(label, QPalette::WindowText, Color::textSecondary);
    return label;
}

// Any platform but macOS gets the Flatpak wording. The platform is a parameter so that either text
// can be had on any machine.
QString AppsView::introduction(vellumtide::PlatformWords::Platform platform)
{
    if (platform == vellumtide::PlatformWords::Platform::macOS)
        return QStringLiteral(
            "Every app with the data it keeps in your Library, and data left behind by apps you "
            "already deleted. Removing moves an app and the data you choose to the Trash; Homebrew "
            "uninstalls the apps it installed. Apple's apps and running apps stay.");
    return QStringLiteral(
        "Your Flatpak apps and the apps installed in your home folder, with the data each keeps "
        "there, and data left behind by apps you already removed. Removing uninstalls a Flatpak, "
        "or moves an app to the Trash; the data you choose goes to the Trash. Running apps stay.");
}

QString AppsView::noAppsText(vellumtide::PlatformWords::Platform platform)
{
    if (platform == vellumtide::PlatformWords::Platform::macOS)
        return QStringLiteral("No apps were found in the Applications folders.");
    return QStringLiteral("No Flatpak apps and no apps installed in your home folder were found.");
}

QString AppsView::systemPackagesNote()
{
    return QStringLiteral(
        "Apps of the system's packages are never removed here: your package manager looks after "
        "them.");
}

QWidget* AppsView::headerCard()
{
    auto* card = new CardBackground(Color::surface);
    card->setObjectName(QStringLiteral("appsHeaderCard"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->addWidget(
        new LineLabel(QStringLiteral("Apps"), Fonts::system(18, QFont::Bold), Color::textPrimary, card));
    texts->addWidget(wrappedText(introduction(), 12, card));
    if (vellumtide::PlatformWords::thisPlatform != vellumtide::PlatformWords::Platform::macOS) {
        QLabel* packages = wrappedText(systemPackagesNote(), 11, card);
        packages->setObjectName(QStringLiteral("systemPackagesNote"));
        texts->addWidget(packages);
    }

    m_loading = new BusyIndicator(16, card);
    m_loading->setObjectName(QStringLiteral("loadingSpinner"));
    m_reload = new QToolButton(card);
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    m_reload->setIcon(Icons::icon(QStringLiteral("arrow.clockwise")));
    m_reload->setAutoRaise(true);
    m_reload->setToolTip(QStringLiteral("Measure again"));
    m_reload->setAccessibleName(QStringLiteral("Reload"));
    // The load belongs to the model, so it goes on when the page is closed.
    connect(m_reload, &QToolButton::clicked, &m_model, [this] { m_model.load(); });
    // m_figures is a layout of its own within this row, so showFigures() can empty it without
    // touching the spinner and the reload button.
    auto* figures = new QHBoxLayout;
    figures->setSpacing(18);
    m_figures = new QHBoxLayout;
    m_figures->setSpacing(18);
    figures->addLayout(m_figures);
    figures->addStretch(1);
    figures->addWidget(m_loading);
    figures->addWidget(m_reload);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addLayout(texts);
    column->addLayout(figures);
    return card;
}

// Measuring waits until the page is shown. Coming back to a page whose model has loaded does not
// measure again; that is left to the reload button.
void AppsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_model.hasLoaded()) m_model.load();
}

void AppsView::refresh()
{
    m_loading->setVisible(m_model.isLoading());
    m_reload->setEnabled(!m_model.isLoading());
    showFigures();
    // showApps() runs before the first load too and may then arrange the text for no apps. Hiding
    // the card until a load has finished keeps that text from being read as a result.
    m_appList->setVisible(m_model.hasLoaded());
    m_leftovers->setVisible(m_model.hasLoaded() && !m_model.inventory().orphans.isEmpty());
    showApps();
    showSheet();
    showFailures();
}

void AppsView::showFigures()
{
    // A layout item does not own its widget, so both are deleted, the widget first because it is
    // reached through the item. takeAt(0) returns null once the layout is empty, which ends the
    // loop.
    while (QLayoutItem* item = m_figures->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_model.hasLoaded()) return;
    m_figures->addWidget(
        headerFigure(string(m_model.totalAppBytes()), AppsModel::appCount(m_model.inventory().apps.size())));
    m_figures->addWidget(headerFigure(string(m_model.totalDataBytes()), QStringLiteral("their data")));
    if (m_model.totalLeftoverBytes() > 0)
        m_figures->addWidget(
            headerFigure(string(m_model.totalLeftoverBytes()), QStringLiteral("left behind")));
}

// Rows are reused by app path. With rows for A and B and an inventory of A, unchanged, and C, A
// keeps its row, C gets a new one, and B is in neither the new map nor the arranged order. The
// order is the heading, then the apps as the inventory lists them.
void AppsView::showApps()
{
    QList<QWidget*> order { m_appListHeading };
    QHash<QString, AppRow*> kept;
    for (const InstalledApp& app : m_model.inventory().apps) {
        const QString path = app.url;
        AppRow* row = m_appRows.value(path);
        // A row is built around one InstalledApp, so when the model's entry differs a new row
        // takes over the path.
        if (!row || row->app() != app)
            row = new AppRow(
                m_model, app,
                [this, path] {
                    // remove() tells whether the path was in the set: the first click finds
                    // nothing and inserts it, the second takes it out. The row is looked up at
                    // click time because a refresh may have put another one under this path.
                    if (!m_expandedApps.remove(path)) m_expandedApps.insert(path);
                    if (AppRow* toggled = m_appRows.value(path))
                        toggled->setExpanded(m_expandedApps.contains(path));
                },
                m_appList);
        // Expansion is kept by path outside the rows, so a row made anew opens as the user left
        // the old one.
        row->setExpanded(m_expandedApps.contains(path));
        kept.insert(path, row);
        order.append(row);
    }
    m_appRows = kept;
    // A finished load that found nothing says so, rather than leaving a heading over nothing.
    if (kept.isEmpty()) {
        // The QPointer is null at first and again if the label has been destroyed; in both cases a
        // new one is made.
        if (!m_noApps) {
            m_noApps = wrappedText(noAppsText(), 12, m_appList);
            m_noApps->setObjectName(QStringLiteral("noAppsText"));
            m_noApps->setContentsMargins(14, 12, 14, 12);
        }
        order.append(m_noApps);
    }
    m_appList->arrange(order);
}

void AppsView::showSheet()
{
    // The model can change several times during one removal, and the check on m_sheet keeps a
    // second sheet from opening over the first. The QPointer clears itself when the sheet is
    // destroyed, so a later removal can open its own.
    if (!m_model.removing() || m_sheet) return;
    m_sheet = new RemoveAppSheet(m_model, *m_model.removing(), this);
    m_sheet->open();
}

void AppsView::showFailures()
{
    // The count is taken together with the text, so a dismissal covers the lines presented here:
    // two failures make one alert of two lines and a count of 2. With no failures the alert gets
    // nullopt, not an empty string.
    m_failuresShown = m_model.failures().size();
    m_failures->present(
        m_model.failures().isEmpty() ? std::nullopt : std::optional(m_model.failures().join(u'\n')));
    m_refusal->present(m_model.refusal());
}

} // namespace mossgate
