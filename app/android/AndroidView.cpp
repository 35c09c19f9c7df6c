/*
 * Shows the Android page: a header with the selection and figures, a card of emulators, one card
 * per package kind, and notices for an empty or refused inventory. The widgets are built once, in
 * the constructor; after that the model's changed signal leads to render, which reads the whole
 * state again. Rows are rebuilt only when the loaded inventory differs from the one shown, and
 * otherwise just refreshed. User actions go the other way, to the model or to the confirmation
 * sheet, and the page doesn't move anything to the Trash itself.
 */
#include "android/AndroidView.h"

#include "android/AVDRow.h"
#include "android/AndroidModel.h"
#include "android/ComponentRow.h"
#include "android/ConfirmAndroidRemoveSheet.h"
#include "widgets/BusyIndicator.h"
#include "widgets/FigureCell.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/PageHeaderCard.h"
#include "widgets/PageLayout.h"
#include "widgets/SectionCard.h"
#include "widgets/SelectionSummary.h"
#include "widgets/StateAlert.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"
#include "base/Plural.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::AndroidComponentKind;
using vellumtide::AndroidInventory;

namespace {
constexpr int smallSpinner = 16;

// One package card. The name becomes the card's object name and is not translated; the title and
// the footer are source texts that pass through tr() when the card is built.
struct KindSection {
    AndroidComponentKind kind;
    const char* name;
    const char* title;
    const char* footer;
};

// The macro only marks the text for the translation tools and yields the plain literal, which is
// why it can be used in a constant.
const char* const olderVersions
    = QT_TRANSLATE_NOOP("AndroidView", "Older versions can go when no project builds with them.");
const char* const studioNeeds
    = QT_TRANSLATE_NOOP("AndroidView", "Android Studio needs this to run apps and emulators.");

// The order here is the order of the cards on the page. A kind without an entry would get no card,
// and its packages would count in the header's figures without having a row.
const KindSection kindSections[] = {
    { AndroidComponentKind::systemImage, "systemImagesSection",
        QT_TRANSLATE_NOOP("AndroidView", "System Images"),
        QT_TRANSLATE_NOOP(
            "AndroidView", "The OS images emulators boot from. An image an emulator uses stays.") },
    { AndroidComponentKind::platform, "platformsSection", QT_TRANSLATE_NOOP("AndroidView", "Platforms"),
        QT_TRANSLATE_NOOP("AndroidView", "SDK platforms to compile against, one per Android version.") },
    { AndroidComponentKind::buildTools, "buildToolsSection", QT_TRANSLATE_NOOP("AndroidView", "Build Tools"),
        olderVersions },
    { AndroidComponentKind::ndk, "ndksSection", QT_TRANSLATE_NOOP("AndroidView", "NDKs"), olderVersions },
    { AndroidComponentKind::sources, "sourcesSection", QT_TRANSLATE_NOOP("AndroidView", "Sources"),
        QT_TRANSLATE_NOOP("AndroidView", "Android source code for debugging and reading in the IDE.") },
    { AndroidComponentKind::cmake, "cmakeSection", QT_TRANSLATE_NOOP("AndroidView", "CMake"), olderVersions },
    { AndroidComponentKind::emulator, "emulatorSection", QT_TRANSLATE_NOOP("AndroidView", "Emulator"),
        studioNeeds },
    { AndroidComponentKind::platformTools, "platformToolsSection",
        QT_TRANSLATE_NOOP("AndroidView", "Platform Tools"), studioNeeds },
};

QString bytesText(qint64 bytes)
{
    return vellumtide::ByteCountFormatter::string(bytes);
}

QWidget* figure(const QString& name, const QString& value, const QString& label)
{
    auto* cell = new FigureCell(value, label, QStringLiteral("figure"));
    cell->setObjectName(name);
    return cell;
}

} // namespace

// All the widgets must exist before the first render, since it writes to each card, notice and
// button without checking for null.
AndroidView::AndroidView(AndroidModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("AndroidView"));
    QVBoxLayout* page = PageLayout::scrollingColumn(this);
    page->addWidget(buildHeader());
    m_notice = PageLayout::emptyCard(
        tr("No Android SDK or emulators on %1.").arg(vellumtide::PlatformWords::thisComputer()), nullptr);
    m_notice->setObjectName(QStringLiteral("androidNotice"));
    page->addWidget(m_notice);
    m_sdkRefusal = PageLayout::note(QStringLiteral("sdkRefusalNotice"));
    page->addWidget(m_sdkRefusal);
    m_emulators = buildSection(QStringLiteral("emulatorsSection"), tr("Emulators"),
        tr("Each emulator keeps its own disk with installed apps and data. Removing one moves it to the "
           "Trash."));
    page->addWidget(m_emulators);
    for (const KindSection& section : kindSections) {
        SectionCard* stack = buildSection(QLatin1String(section.name), tr(section.title), tr(section.footer));
        // Keeps the card under its kind, so that render and showInventory can find it again.
        m_kindSections.insert(section.kind, stack);
        page->addWidget(stack);
    }
    // The callback empties the model's failure lines. These decide in render whether the alert is
    // presented, so they have to go from the model and not just from the screen.
    m_failures = new StateAlert(this, QStringLiteral("androidFailuresAlert"),
        tr("Some Android items were not removed"), [this] { m_model.clearFailures(); });
    connect(&model, &AndroidModel::changed, this, &AndroidView::render);
    // Draws the present state at once: a model that has already loaded before the page was made
    // need not signal again.
    render();
}

QWidget* AndroidView::buildHeader()
{
    m_move = new TintedButton(tr("Move to Trash"), Color::danger, Fonts::system(12, QFont::DemiBold));
    m_move->setObjectName(QStringLiteral("moveToTrashButton"));
    connect(m_move, &QPushButton::clicked, this, &AndroidView::confirmRemoval);
    m_selection = new SelectionSummary(m_move);
    m_selection->nothingSelectedLabel()->setObjectName(QStringLiteral("nothingSelected"));
    m_selection->bytesLabel()->setObjectName(QStringLiteral("selectedBytes"));
    auto* header = new PageHeaderCard(tr("Android"),
        tr("Emulators and SDK packages from Android Studio. Removing moves them "
           "to the Trash; Android Studio's SDK "
           "Manager can install any package again. Tools Android Studio needs, "
           "system images an emulator uses and "
           "running emulators are left alone."),
        m_selection, buildFigures());
    header->setObjectName(QStringLiteral("androidHeaderCard"));
    return header;
}

// Uses two nested lines: renderFigures empties and refills the inner one, while the spinner and
// the reload button sit in the outer one and survive that.
QWidget* AndroidView::buildFigures()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("androidFigures"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(18);
    m_figures = new QHBoxLayout;
    m_figures->setSpacing(18);
    line->addLayout(m_figures);
    line->addStretch(1);
    m_working = new BusyIndicator(smallSpinner);
    m_working->setObjectName(QStringLiteral("androidWorking"));
    line->addWidget(m_working);
    m_reload = new QToolButton;
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    m_reload->setIcon(Icons::icon(QStringLiteral("arrow.clockwise")));
    m_reload->setAutoRaise(true);
    m_reload->setToolTip(tr("Reload"));
    m_reload->setAccessibleName(tr("Reload"));
    // Not tied to the page: a reload runs to its end when the user moves on.
    connect(m_reload, &QToolButton::clicked, &m_model, [model = &m_model] { model->load(); });
    line->addWidget(m_reload);
    return row;
}

SectionCard* AndroidView::buildSection(const QString& name, const QString& title, const QString& footer)
{
    auto* section = new SectionCard(title, footer);
    section->setObjectName(name);
    return section;
}

void AndroidView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event comes each time the page appears. The two checks make only the first one load:
    // later ones find an inventory or a load under way, and a fresh read is then up to the reload
    // button.
    if (!m_model.hasLoaded() && !m_model.isLoading()) m_model.load();
}

void AndroidView::render()
{
    renderHeader();
    renderFigures();
    const AndroidInventory& inventory = m_model.inventory();
    const bool loaded = m_model.hasLoaded();
    // Most of what changes on the page, such as the selection or the busy state, leaves the
    // inventory equal, and the existing rows are then kept. Before the first load finishes no rows
    // are made.
    if (loaded && inventory != m_shown) {
        m_shown = inventory;
        showInventory(inventory);
    }
    // Runs after a possible rebuild, so m_rows holds the rows now on the page. Each one reads the
    // selection and the removal flag for itself.
    for (AndroidRow* row : m_rows)
        row->refresh();
    QStringList refusals { inventory.sdkRefusal, inventory.avdHomeRefusal };
    // An empty and a null string compare equal, so this drops the refusals that have no text. Two
    // refusals give two lines, one gives one, and with none the note is hidden.
    refusals.removeAll(QString());
    // "No Android SDK" is said only when a finished load found nothing and refused nothing; with a
    // refusal, the note below gives the reason instead.
    m_notice->setVisible(loaded && inventory.isEmpty() && refusals.isEmpty());
    m_sdkRefusal->setText(refusals.join(u'\n'));
    m_sdkRefusal->setVisible(loaded && !refusals.isEmpty());
    m_emulators->setVisible(loaded && !inventory.avds.isEmpty());
    const QList<AndroidComponentKind> kinds = m_model.componentKinds();
    // A card shows only while its kind has a component, so kinds with nothing installed leave no
    // empty card behind.
    for (auto section = m_kindSections.cbegin(); section != m_kindSections.cend(); ++section)
        section.value()->setVisible(loaded && kinds.contains(section.key()));
    // No failure lines means no alert: nullopt is passed, not an empty text.
    m_failures->present(m_model.failures().isEmpty()
            ? std::nullopt
            : std::optional(m_model.failures().join(QLatin1Char('\n'))));
}

void AndroidView::renderHeader()
{
    // Counts the selected items that are still in the inventory and not the raw ids, so the number
    // matches the items a removal can find.
    const qsizetype count = m_model.selectedAVDs().size() + m_model.selectedComponents().size();
    m_selection->showSelection(count, bytesText(m_model.selectedBytes()));
    m_move->setText(count == 0 ? tr("Move to Trash") : tr("Move %1 to Trash").arg(count));
    // The text's width changes with the count, as from "Move to Trash" to "Move 12 to Trash", so
    // the layout is told to ask for the size again.
    m_move->updateGeometry();
    m_move->setEnabled(count != 0 && !m_model.isRemoving());
}

void AndroidView::renderFigures()
{
    // takeAt hands over the layout item but doesn't delete the widget in it, so both are deleted
    // here. It returns null once the line is empty, which ends the loop.
    while (QLayoutItem* item = m_figures->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // As the sidebar's figure, each counts what the page's buttons can free, and says how many it leaves out.
    const AndroidInventory& inventory = m_model.inventory();
    // With nothing listed the figure is left out. With emulators listed but none removable it
    // stays and shows the size of an empty list, 0 bytes, with all of them in the caption as not
    // counted.
    if (const qsizetype avds = inventory.avds.size(); avds > 0) {
        const QList<vellumtide::AndroidAVD> removable = m_model.removableAVDs();
        m_figures->addWidget(figure(QStringLiteral("emulatorsFigure"), bytesText(totalBytes(removable)),
            figureCaption(
                vellumtide::Plural::counted(avds, "emulator", "emulators"), avds - removable.size())));
    }
    if (const qsizetype packages = inventory.components.size(); packages > 0) {
        const QList<vellumtide::AndroidComponent> removable = m_model.removableComponents();
        m_figures->addWidget(figure(QStringLiteral("sdkFigure"), bytesText(totalBytes(removable)),
            figureCaption(vellumtide::Plural::counted(packages, "SDK package", "SDK packages"),
                packages - removable.size())));
    }
    // A load and a removal both count as busy: either shows the spinner and blocks the reload
    // button.
    const bool busy = m_model.isLoading() || m_model.isRemoving();
    m_working->setVisible(busy);
    m_reload->setEnabled(!busy);
}

// Puts the number left out behind the listed count: "5 emulators" with 3 of them removable is
// passed with 5 - 3 = 2 and gives "5 emulators, 2 not counted: they can't be removed here". With 0
// the count stands alone.
QString AndroidView::figureCaption(const QString& listed, qsizetype notCounted)
{
    if (notCounted == 0) return listed;
    return listed
        + (notCounted == 1 ? QStringLiteral(", 1 not counted: it can't be removed here")
                           : QStringLiteral(", %1 not counted: they can't be removed here").arg(notCounted));
}

void AndroidView::showInventory(const AndroidInventory& inventory)
{
    // Empties only the list of pointers, so that the refresh loop in render doesn't reach rows of
    // the former inventory.
    m_rows.clear();
    QList<QWidget*> emulators;
    for (const vellumtide::AndroidAVD& avd : inventory.avds) {
        auto* row = new AVDRow(m_model, avd);
        emulators << row;
        m_rows << row;
    }
    m_emulators->showRows(emulators);
    for (const KindSection& section : kindSections) {
        SectionCard* stack = m_kindSections.value(section.kind);
        QList<QWidget*> rows;
        for (const vellumtide::AndroidComponent& component : m_model.components(section.kind)) {
            auto* row = new ComponentRow(m_model, component);
            rows << row;
            m_rows << row;
        }
        // Called for kinds without components too, with an empty list, so that each card is told
        // about the new inventory.
        stack->showRows(rows);
    }
}

ConfirmAndroidRemoveSheet* AndroidView::removalSheet() const
{
    return m_sheet;
}

void AndroidView::confirmRemoval()
{
    // While a sheet is held, another click on the button does nothing, so two confirmations can't
    // be open for the same selection.
    if (m_sheet) return;
    // The parent is the top-level window and not the page. The sheet gets the model itself, and
    // this method starts no removal.
    m_sheet = new ConfirmAndroidRemoveSheet(m_model, window());
    m_sheet->open();
}

} // namespace mossgate
