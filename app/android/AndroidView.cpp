#include "android/AndroidView.h"

#include "android/AndroidModel.h"
#include "android/AndroidRows.h"
#include "android/ConfirmAndroidRemoveSheet.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardBackground.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/PageLayout.h"
#include "widgets/RowStack.h"
#include "widgets/StateAlert.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::AndroidComponentKind;
using vellumtide::AndroidInventory;

namespace {
constexpr int headerPadding = 16;
constexpr int sectionHorizontalPadding = 14;
constexpr int sectionVerticalPadding = 10;
constexpr int smallSpinner = 16;

struct KindSection {
    AndroidComponentKind kind;
    const char* name;
    const char* title;
    const char* footer;
};

const char* const olderVersions
    = QT_TRANSLATE_NOOP("AndroidView", "Older versions can go when no project builds with them.");
const char* const studioNeeds
    = QT_TRANSLATE_NOOP("AndroidView", "Android Studio needs this to run apps and emulators.");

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
    auto* cell = new QWidget;
    cell->setObjectName(name);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* shown = new LineLabel(value, Fonts::monospaced(13, QFont::DemiBold), Color::textPrimary, cell);
    shown->setObjectName(QStringLiteral("figureValue"));
    auto* caption = new LineLabel(label, Fonts::system(10), Color::textSecondary, cell);
    caption->setObjectName(QStringLiteral("figureLabel"));
    column->addWidget(shown);
    column->addWidget(caption);
    return cell;
}

} // namespace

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
    m_emulators = buildSection(QStringLiteral("emulatorsSection"), tr("Emulators"),
        tr("Each emulator keeps its own disk with installed apps and data. Removing one moves it to the "
           "Trash."));
    page->addWidget(m_emulators);
    for (const KindSection& section : kindSections) {
        RowStack* stack = buildSection(QLatin1String(section.name), tr(section.title), tr(section.footer));
        m_kindSections.insert(section.kind, stack);
        page->addWidget(stack);
    }
    m_failures = new StateAlert(this, QStringLiteral("androidFailuresAlert"),
        tr("Some Android items were not removed"), [this] { m_model.clearFailures(); });
    connect(&model, &AndroidModel::changed, this, &AndroidView::render);
    render();
}

QWidget* AndroidView::buildHeader()
{
    auto* header = new CardBackground(Color::surface);
    header->setObjectName(QStringLiteral("androidHeaderCard"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    column->setSpacing(12);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(5);
    titleBlock->addWidget(new LineLabel(tr("Android"), Fonts::system(18, QFont::Bold), Color::textPrimary));
    auto* description = new QLabel(tr("Emulators and SDK packages from Android Studio. Removing moves them "
                                      "to the Trash; Android Studio's SDK "
                                      "Manager can install any package again. Tools Android Studio needs, "
                                      "system images an emulator uses and "
                                      "running emulators are left alone."));
    description->setWordWrap(true);
    description->setFont(Fonts::system(12));
    ColorBinding::bind(description, QPalette::WindowText, Color::textSecondary);
    titleBlock->addWidget(description);

    m_selectedLine = new QWidget;
    auto* selected = new QHBoxLayout(m_selectedLine);
    selected->setContentsMargins(0, 0, 0, 0);
    selected->setSpacing(5);
    selected->addWidget(new LineLabel(tr("Selected"), Fonts::system(11), Color::textSecondary));
    m_selectedBytes = new LineLabel({}, Fonts::monospaced(13, QFont::DemiBold), Color::textPrimary);
    m_selectedBytes->setObjectName(QStringLiteral("selectedBytes"));
    selected->addWidget(m_selectedBytes);
    m_nothingSelected = new LineLabel(tr("Nothing selected"), Fonts::system(11), Color::textSecondary);
    m_nothingSelected->setObjectName(QStringLiteral("nothingSelected"));
    m_move = new TintedButton(tr("Move to Trash"), Color::danger, Fonts::system(12, QFont::DemiBold));
    m_move->setObjectName(QStringLiteral("moveToTrashButton"));
    connect(m_move, &QPushButton::clicked, this, &AndroidView::confirmRemoval);
    auto* selection = new QVBoxLayout;
    selection->setSpacing(7);
    selection->addWidget(m_selectedLine, 0, Qt::AlignRight);
    selection->addWidget(m_nothingSelected, 0, Qt::AlignRight);
    selection->addWidget(m_move, 0, Qt::AlignRight);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addLayout(titleBlock, 1);
    top->addSpacing(12);
    top->addLayout(selection);
    top->setAlignment(titleBlock, Qt::AlignTop);
    top->setAlignment(selection, Qt::AlignTop);
    column->addLayout(top);
    column->addWidget(buildFigures());
    return header;
}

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

RowStack* AndroidView::buildSection(const QString& name, const QString& title, const QString& footer)
{
    auto* section = new RowStack(Color::surface);
    section->setObjectName(name);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("sectionHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(
        sectionHorizontalPadding, sectionVerticalPadding, sectionHorizontalPadding, sectionVerticalPadding);
    column->setSpacing(3);
    column->addWidget(new LineLabel(title, Fonts::system(13, QFont::DemiBold), Color::textPrimary));
    column->addWidget(
        new LineLabel(footer, Fonts::system(11), Color::textSecondary, nullptr, Qt::ElideRight));
    section->arrange({ header });
    return section;
}

void AndroidView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_model.hasLoaded() && !m_model.isLoading()) m_model.load();
}

void AndroidView::render()
{
    renderHeader();
    renderFigures();
    const AndroidInventory& inventory = m_model.inventory();
    const bool loaded = m_model.hasLoaded();
    if (loaded && inventory != m_shown) {
        m_shown = inventory;
        showInventory(inventory);
    }
    for (AndroidRow* row : m_rows)
        row->refresh();
    m_notice->setVisible(loaded && inventory.isEmpty());
    m_emulators->setVisible(loaded && !inventory.avds.isEmpty());
    const QList<AndroidComponentKind> kinds = m_model.componentKinds();
    for (auto section = m_kindSections.cbegin(); section != m_kindSections.cend(); ++section)
        section.value()->setVisible(loaded && kinds.contains(section.key()));
    m_failures->present(m_model.failures().isEmpty()
            ? std::nullopt
            : std::optional(m_model.failures().join(QLatin1Char('\n'))));
}

void AndroidView::renderHeader()
{
    const qsizetype count = m_model.selectedAVDs().size() + m_model.selectedComponents().size();
    m_selectedLine->setVisible(count != 0);
    m_nothingSelected->setVisible(count == 0);
    m_selectedBytes->setText(bytesText(m_model.selectedBytes()));
    m_move->setText(count == 0 ? tr("Move to Trash") : tr("Move %1 to Trash").arg(count));
    m_move->updateGeometry();
    m_move->setEnabled(count != 0 && !m_model.isRemoving());
}

void AndroidView::renderFigures()
{
    while (QLayoutItem* item = m_figures->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AndroidInventory& inventory = m_model.inventory();
    if (const qsizetype avds = inventory.avds.size(); avds > 0)
        m_figures->addWidget(figure(QStringLiteral("emulatorsFigure"), bytesText(totalBytes(inventory.avds)),
            avds == 1 ? tr("1 emulator") : tr("%1 emulators").arg(avds)));
    if (!inventory.components.isEmpty())
        m_figures->addWidget(figure(QStringLiteral("sdkFigure"), bytesText(totalBytes(inventory.components)),
            tr("%1 SDK packages").arg(inventory.components.size())));
    const bool busy = m_model.isLoading() || m_model.isRemoving();
    m_working->setVisible(busy);
    m_reload->setEnabled(!busy);
}

void AndroidView::showInventory(const AndroidInventory& inventory)
{
    m_rows.clear();
    QList<QWidget*> emulators { m_emulators->rows().constFirst() };
    for (const vellumtide::AndroidAVD& avd : inventory.avds) {
        auto* row = new AVDRow(m_model, avd);
        emulators << row;
        m_rows << row;
    }
    m_emulators->arrange(emulators);
    for (const KindSection& section : kindSections) {
        RowStack* stack = m_kindSections.value(section.kind);
        QList<QWidget*> rows { stack->rows().constFirst() };
        for (const vellumtide::AndroidComponent& component : m_model.components(section.kind)) {
            auto* row = new ComponentRow(m_model, component);
            rows << row;
            m_rows << row;
        }
        stack->arrange(rows);
    }
}

ConfirmAndroidRemoveSheet* AndroidView::removalSheet() const
{
    return m_sheet;
}

void AndroidView::confirmRemoval()
{
    if (m_sheet) return;
    m_sheet = new ConfirmAndroidRemoveSheet(m_model, window());
    m_sheet->open();
}

} // namespace mossgate
