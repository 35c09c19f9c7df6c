/*
 * Builds the page's fixed widgets once and afterwards brings them in line with the model. Clicks
 * go straight to the model or open the confirmation sheet; results come back through the model's
 * changed signal, which runs refresh and, through it, showHeader, showRuntimes and showDevices.
 * The header has to be built before the first refresh, because headerCard, selectionBlock and
 * statsRow fill the pointers that refresh uses. Two caches, the runtimes last shown and the device
 * rows by id, decide which rows survive a refresh.
 */
#include "simulators/SimulatorsView.h"

#include "simulators/ConfirmRuntimeDeleteSheet.h"
#include "simulators/DeviceRow.h"
#include "simulators/RuntimeRow.h"
#include "simulators/SimulatorsModel.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardBackground.h"
#include "widgets/ColorBinding.h"
#include "widgets/FigureCell.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/PageHeaderCard.h"
#include "widgets/PageLayout.h"
#include "widgets/SectionCard.h"
#include "widgets/SelectionSummary.h"
#include "widgets/StateAlert.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::SimPlatform;
using vellumtide::SimulatorDevice;
using vellumtide::SimulatorRuntime;
using vellumtide::ByteCountFormatter::string;

namespace {
constexpr int selectionGap = 16;
constexpr int statsSpacing = 18;
// The load error and the not-here notice share these paddings, so the two cards keep the same
// inset.
constexpr int noticeHorizontalPadding = 14;
constexpr int noticeVerticalPadding = 12;
constexpr int noticeSpacing = 9;
constexpr int smallSpinnerDiameter = 16;

// The label is created without a parent; the layout it is added to gives it one.
QLabel* wrappingText(const QString& text, int points, Color color)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(Fonts::system(points));
    ColorBinding::bind(label, QPalette::WindowText, color);
    return label;
}

QWidget* divider()
{
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain QWidget does not paint its Window colour by itself when it is a child, so without
    // this the line would be invisible.
    line->setAutoFillBackground(true);
    ColorBinding::bind(line, QPalette::Window, Color::border);
    return line;
}

QWidget* sectionTitle(SimPlatform platform)
{
    auto* title = new QWidget;
    auto* line = new QHBoxLayout(title);
    line->setContentsMargins(14, 10, 14, 2);
    auto* label = new LineLabel(
        vellumtide::toString(platform), Fonts::system(11, QFont::DemiBold), Color::textSecondary);
    // sectionTitles() finds the titles by this name, so the two strings have to stay equal.
    label->setObjectName(QStringLiteral("platformSectionTitle"));
    line->addWidget(label);
    line->addStretch(1);
    return title;
}
} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// m_sections is laid out on m_runtimesCard, so the card has to stay declared before it.
SimulatorsView::SimulatorsView(SimulatorsModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_errorNotice(new CardBackground(Color::surface))
    , m_errorText(wrappingText({}, 12, Color::textSecondary))
    , m_emptyNotice(PageLayout::emptyCard(tr("No simulator runtimes installed."), nullptr))
    , m_notHereNotice(new CardBackground(Color::surface))
    , m_runtimesCard(new CardBackground(Color::surface))
    , m_sections(new QVBoxLayout(m_runtimesCard))
    , m_devicesCard(new SectionCard(tr("Largest simulator devices"),
          tr("Erasing resets a simulator to factory state: installed apps and their data go, "
             "the simulator stays.")))
    , m_failures(new StateAlert(this, QStringLiteral("failuresAlert"),
          tr("Some simulators could not be removed"), [this] { m_model.clearFailures(); }))
{
    setObjectName(QStringLiteral("SimulatorsView"));
    QVBoxLayout* page = PageLayout::scrollingColumn(this);

    m_errorNotice->setObjectName(QStringLiteral("loadErrorNotice"));
    m_errorText->setObjectName(QStringLiteral("loadErrorText"));
    auto* notice = new QHBoxLayout(m_errorNotice);
    notice->setContentsMargins(
        noticeHorizontalPadding, noticeVerticalPadding, noticeHorizontalPadding, noticeVerticalPadding);
    notice->setSpacing(noticeSpacing);
    notice->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 13, Color::warning, 16));
    // The stretch gives the text the width left beside the symbol, which the word wrap then fills.
    notice->addWidget(m_errorText, 1);

    m_runtimesCard->setObjectName(QStringLiteral("runtimesCard"));
    m_sections->setContentsMargins(0, 0, 0, 4);
    m_sections->setSpacing(0);

    m_devicesCard->setObjectName(QStringLiteral("largestDevicesCard"));

    m_notHereNotice->setObjectName(QStringLiteral("notHereNotice"));
    auto* notHere = new QHBoxLayout(m_notHereNotice);
    notHere->setContentsMargins(
        noticeHorizontalPadding, noticeVerticalPadding, noticeHorizontalPadding, noticeVerticalPadding);
    notHere->addWidget(wrappingText(SimulatorsModel::notHereText(), 12, Color::textSecondary), 1);
    // Both the not-here notice and the ordinary parts are in the column from the start; refresh()
    // shows one or the other, so no widget is added or removed later.
    page->addWidget(m_notHereNotice);
    // This call also sets m_header and the header's label and button pointers, which the refresh()
    // at the end of the constructor dereferences.
    page->addWidget(headerCard());
    page->addWidget(m_errorNotice);
    page->addWidget(m_emptyNotice);
    page->addWidget(m_runtimesCard);
    page->addWidget(m_devicesCard);

    // The direct call after the connection fills the page from a model that may have loaded before
    // this view existed and so has no change left to announce.
    connect(&model, &SimulatorsModel::changed, this, &SimulatorsView::refresh);
    refresh();
}

CardBackground* SimulatorsView::headerCard()
{
    // The order in which C++ evaluates selectionBlock() and statsRow() here is unspecified, so
    // neither may use a member that the other one sets.
    auto* card = new PageHeaderCard(tr("Simulators"),
        tr("Runtimes are the OS images Xcode boots simulators from. Deleting one is permanent "
           "and skips the Trash, but any runtime can be downloaded again in Xcode > Settings "
           "> Components."),
        selectionBlock(), statsRow(), selectionGap);
    card->setObjectName(QStringLiteral("simulatorsHeaderCard"));
    m_header = card;
    return card;
}

SelectionSummary* SimulatorsView::selectionBlock()
{
    // The caption stays empty until showHeader() writes it from the number of selected runtimes.
    m_delete = new TintedButton({}, Color::danger, Fonts::system(12, QFont::DemiBold));
    m_delete->setObjectName(QStringLiteral("deleteRuntimesButton"));
    connect(m_delete, &QPushButton::clicked, this, &SimulatorsView::openSheet);
    m_selection = new SelectionSummary(m_delete);
    return m_selection;
}

QWidget* SimulatorsView::statsRow()
{
    // The first two cells start blank and only their labels are kept, since showHeader() changes
    // nothing but their text. The SDK cell itself is kept too, because it is hidden as a whole
    // when there is no version to show.
    auto* runtimes = new FigureCell({}, {});
    auto* devices = new FigureCell({}, {});
    m_sdkStat = new FigureCell({}, tr("current Xcode SDK"));
    m_runtimeBytes = runtimes->valueLabel();
    m_runtimeCount = runtimes->captionLabel();
    m_deviceBytes = devices->valueLabel();
    m_deviceCount = devices->captionLabel();
    m_sdkVersion = m_sdkStat->valueLabel();
    m_runtimeBytes->setObjectName(QStringLiteral("runtimeBytesStat"));
    m_runtimeCount->setObjectName(QStringLiteral("runtimeCountCaption"));
    m_deviceBytes->setObjectName(QStringLiteral("deviceBytesStat"));
    m_deviceCount->setObjectName(QStringLiteral("deviceCountCaption"));
    m_sdkStat->setObjectName(QStringLiteral("sdkStat"));

    m_loading = new BusyIndicator(smallSpinnerDiameter);
    m_loading->setObjectName(QStringLiteral("loadingSpinner"));
    m_selectOlder = new QPushButton;
    m_selectOlder->setObjectName(QStringLiteral("selectOlderButton"));
    m_selectOlder->setFont(Fonts::system(11));
    // In a dialog, an auto-default button can be triggered by Enter; this one would then replace
    // the user's selection.
    m_selectOlder->setAutoDefault(false);
    m_selectOlder->setToolTip(
        tr("Selects every runtime older than the SDK your current Xcode builds against"));
    m_reload = new QToolButton;
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    m_reload->setIcon(Icons::icon(QStringLiteral("arrow.clockwise")));
    m_reload->setAutoRaise(true);
    m_reload->setToolTip(tr("Reload"));
    // The view does not touch the selection itself: the model changes it and the new count arrives
    // through changed().
    connect(m_selectOlder, &QPushButton::clicked, &m_model, &SimulatorsModel::selectOlderThanSDK);
    // The reload belongs to the model, so it goes on when the page is closed.
    connect(m_reload, &QToolButton::clicked, &m_model, [this] { m_model.load(); });

    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(statsSpacing);
    line->addWidget(runtimes);
    line->addWidget(devices);
    line->addWidget(m_sdkStat);
    line->addStretch(1);
    line->addWidget(m_loading);
    line->addWidget(m_selectOlder);
    line->addWidget(m_reload);
    return row;
}

void SimulatorsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the page again after a load keeps the data it has. The isLoading() test matters
    // because asking during a load would make the model run another pass.
    if (!m_model.hasLoaded() && !m_model.isLoading()) m_model.load();
}

QStringList SimulatorsView::sectionTitles() const
{
    QStringList titles;
    // The search returns children in the order they were added to the card, which is the platform
    // order showRuntimes() used.
    for (const LineLabel* title :
        m_runtimesCard->findChildren<LineLabel*>(QStringLiteral("platformSectionTitle")))
        titles.append(title->text());
    return titles;
}

QList<RuntimeRow*> SimulatorsView::runtimeRows() const
{
    // The pointers are good only until the list of runtimes changes, as showRuntimes() then
    // deletes these rows.
    return m_runtimeRows;
}

QList<DeviceRow*> SimulatorsView::deviceRows() const
{
    QList<DeviceRow*> rows;
    // The rows are read from the card because m_deviceRows is a hash and has no display order.
    for (QWidget* row : m_devicesCard->rows())
        if (auto* device = qobject_cast<DeviceRow*>(row)) rows.append(device);
    return rows;
}

void SimulatorsView::refresh()
{
    // Where simulators can't exist the page says so and shows nothing of them.
    const bool here = SimulatorsModel::runsHere();
    m_notHereNotice->setVisible(!here);
    // This pass makes the parts visible or hidden together; the lines below then hide again those
    // that don't fit the model's state.
    for (QWidget* part : std::initializer_list<QWidget*> {
             m_header, m_errorNotice, m_emptyNotice, m_runtimesCard, m_devicesCard })
        part->setVisible(here);
    if (!here) return;
    showHeader();
    const bool failed = m_model.loadError().has_value();
    // An empty list counts as "nothing installed" only after a load, so the notice does not appear
    // while the first one is still running. A failed load takes precedence, and the two notices
    // are not shown together.
    const bool empty = !failed && m_model.hasLoaded() && m_model.runtimes().isEmpty();
    m_errorText->setText(m_model.loadError().value_or(QString()));
    m_errorNotice->setVisible(failed);
    m_emptyNotice->setVisible(empty);
    m_runtimesCard->setVisible(!failed && !empty);
    // The rows are brought up to date even when their card is hidden, so they are right as soon as
    // it shows again.
    showRuntimes();
    showDevices();
    m_devicesCard->setVisible(!failed && !empty && !m_model.largestDevices().isEmpty());
    // No failures is passed as no value rather than as an empty message. Dismissing the alert
    // clears the model's list, and the refresh that follows arrives here with no value.
    m_failures->present(
        m_model.failures().isEmpty() ? std::nullopt : std::optional(m_model.failures().join(u'\n')));
}

void SimulatorsView::showHeader()
{
    const qsizetype selected = m_model.selectedRuntimes().size();
    const bool deleting = !m_model.deletingRuntimeIDs().isEmpty();
    m_selection->showSelection(selected, string(m_model.selectedBytes()));
    // With 0 selected the text is "Delete Runtimes" and the button is disabled below; 1 gives
    // "Delete 1 Runtime" and 3 gives "Delete 3 Runtimes".
    m_delete->setText(selected == 0 ? tr("Delete Runtimes")
            : selected == 1         ? tr("Delete %1 Runtime").arg(selected)
                                    : tr("Delete %1 Runtimes").arg(selected));
    m_delete->updateGeometry();
    m_delete->setEnabled(selected > 0 && !deleting);

    m_runtimeBytes->setText(string(m_model.totalRuntimeBytes()));
    m_runtimeCount->setText(QString::number(m_model.runtimes().size()) + QStringLiteral(" runtimes"));
    m_deviceBytes->setText(string(m_model.totalDeviceBytes()));
    m_deviceCount->setText(QString::number(m_model.devices().size()) + QStringLiteral(" simulator devices"));
    // Only the iOS SDK has a figure here, although the count of older runtimes below compares each
    // runtime with its own platform's SDK.
    m_sdkStat->setVisible(m_model.sdkVersions().contains(SimPlatform::iOS));
    m_sdkVersion->setText(m_model.sdkVersions().value(SimPlatform::iOS));
    m_loading->setVisible(m_model.isLoading());
    const qsizetype older = m_model.runtimesOlderThanSDK().size();
    m_selectOlder->setVisible(older > 0);
    m_selectOlder->setText(tr("Select %1 Older Than SDK").arg(older));
    // The model locks the selection during a deletion, so the button is disabled for as long as a
    // click could change nothing.
    m_selectOlder->setEnabled(!deleting);
    // A deletion reloads the model when it ends, so a manual reload is held back until then.
    m_reload->setEnabled(!m_model.isLoading() && !deleting);
}

// Sections are rebuilt only when the list of runtimes changed; the rows follow everything else themselves.
void SimulatorsView::showRuntimes()
{
    if (m_model.runtimes() == m_shownRuntimes) return;
    m_shownRuntimes = m_model.runtimes();
    // Taking the item out of the layout does not delete its widget, so both are deleted, the
    // widget first because it is reached through the item.
    while (QLayoutItem* item = m_sections->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointers were just deleted with their widgets and must not outlive the loop above.
    m_runtimeRows.clear();
    // The platform list sets the order of the sections, while runtimes within one keep the model's
    // order. Platforms with two runtimes and one runtime give title, row, row, divider, title,
    // row.
    for (const SimPlatform platform : vellumtide::allSimPlatforms()) {
        QList<SimulatorRuntime> group;
        for (const SimulatorRuntime& runtime : m_shownRuntimes)
            if (runtime.platform == platform) group.append(runtime);
        if (group.isEmpty()) continue;
        // A layout that already holds something means an earlier section exists, so the first
        // section gets no divider above it.
        if (m_sections->count() > 0) m_sections->addWidget(divider());
        m_sections->addWidget(sectionTitle(platform));
        for (const SimulatorRuntime& runtime : group) {
            m_runtimeRows.append(new RuntimeRow(m_model, runtime, m_runtimesCard));
            m_sections->addWidget(m_runtimeRows.last());
        }
    }
}

void SimulatorsView::showDevices()
{
    // The map is built anew so that devices no longer among the largest drop out of it, and a
    // later refresh cannot pick up a row that has left the card.
    QHash<QString, DeviceRow*> kept;
    QList<QWidget*> order;
    for (const SimulatorDevice& device : m_model.largestDevices()) {
        DeviceRow* row = m_deviceRows.value(device.id);
        // A row is reused only while its device is equal to the model's; a changed device under
        // the same id gets a new row, which takes the old one's place in the map.
        if (!row || row->device() != device) row = new DeviceRow(m_model, device, m_devicesCard);
        kept.insert(device.id, row);
        order.append(row);
    }
    m_deviceRows = kept;
    m_devicesCard->showRows(order);
}

// Nothing is deleted from here: the click opens the sheet, which is given the model to work on.
void SimulatorsView::openSheet()
{
    (new ConfirmRuntimeDeleteSheet(m_model, this))->open();
}

} // namespace mossgate
