/*
 * Builds the Docker page once and from then on updates it from the model. The constructor creates
 * the widgets and connects DockerModel::changed to render(), which reads the model afresh and
 * writes texts, visibility and enabled states. Clicks change no widget state themselves: they call
 * the model or open a confirmation, and the page follows with the next change signal. Rows are
 * kept between renders and are recreated when the snapshot to show differs from m_shown. The build
 * methods must all have run before the first render(), because the render methods use their
 * widgets without null checks.
 */
#include "docker/DockerView.h"

#include "docker/ConfirmDockerRemoveSheet.h"
#include "docker/ContainerRow.h"
#include "docker/DockerModel.h"
#include "docker/DockerPlatformTexts.h"
#include "docker/ImageRow.h"
#include "docker/VolumeRow.h"
#include "services/ToolFootprints.h"
#include "widgets/AsyncSteps.h"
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
#include "widgets/WrappingText.h"

#include "base/ByteCountFormatter.h"
#include "base/Plural.h"
#include "base/RelativeTime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::DockerSnapshot;
using Kind = vellumtide::DockerStatus::Kind;

namespace {
constexpr int noticeHorizontalPadding = 14;
constexpr int noticeVerticalPadding = 12;
constexpr int cardVerticalPadding = 10;
constexpr int smallSpinner = 16;

QString viewBytesText(qint64 bytes)
{
    return vellumtide::ByteCountFormatter::string(bytes);
}

// A card with a symbol and one message; `message` is the label, so callers may change its text.
QWidget* notice(const QString& name, const QString& icon, Color tint, QLabel* message)
{
    auto* card = new CardBackground(Color::surface);
    card->setObjectName(name);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(
        noticeHorizontalPadding, noticeVerticalPadding, noticeHorizontalPadding, noticeVerticalPadding);
    line->setSpacing(9);
    line->addWidget(new SymbolLabel(icon, 13, tint, 16), 0, Qt::AlignVCenter);
    // The stretch of 1 gives the message all the width the symbol leaves, so a wrapping text can
    // use the full card.
    line->addWidget(message, 1);
    return card;
}

// `valueLabel` is an optional out parameter. The disk image cell hands its label out because that
// cell stays and only its text changes; the cells in m_metrics are recreated on each render and
// leave it null.
QWidget* metricCell(
    const QString& name, const QString& value, const QString& label, LineLabel** valueLabel = nullptr)
{
    auto* cell = new FigureCell(value, label, QStringLiteral("metric"));
    cell->setObjectName(name);
    if (valueLabel) *valueLabel = cell->valueLabel();
    return cell;
}

// A count of 0 gives plain "Remove", 1 gives "Remove 1 Item" and 3 gives "Remove 3 Items".
QString removeLabel(qsizetype count)
{
    if (count == 0) return DockerView::tr("Remove");
    return DockerView::tr("Remove %1 %2")
        .arg(count)
        .arg(count == 1 ? DockerView::tr("Item") : DockerView::tr("Items"));
}

// The closing full stop belongs to the last piece, so the optional "last used" part can be slipped
// in before it and the sentence still ends properly when lastUsedAt is empty.
QString cacheDetail(const vellumtide::DockerBuildCache& cache)
{
    QString detail = vellumtide::Plural::counted(cache.entryCount, "cached layer", "cached layers");
    if (cache.lastUsedAt)
        detail += DockerView::tr(", last used %1").arg(vellumtide::relativeTimeText(*cache.lastUsedAt));
    return detail + DockerView::tr(". Rebuilt by the next build that needs them.");
}

} // namespace

DockerView::DockerView(DockerModel& model, ToolFootprints& footprints, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_footprints(footprints)
{
    setObjectName(QStringLiteral("DockerView"));
    QVBoxLayout* page = PageLayout::scrollingColumn(this);
    page->addWidget(buildHeader());
    page->addWidget(buildEngineBlock());
    page->addWidget(buildCacheCard());
    m_images = buildSection(QStringLiteral("imagesSection"), tr("Images"),
        tr("Size is what removing frees; layers shared with other images stay."));
    m_containers = buildSection(QStringLiteral("containersSection"), tr("Containers"),
        tr("Stop a container before removing it. Removing deletes its own files, not its volumes."));
    m_volumes = buildSection(QStringLiteral("volumesSection"), tr("Volumes"),
        tr("Volumes hold data such as databases. Removing one deletes that data permanently."));
    // The page order images, containers, volumes is also the order in which showSnapshot() fills
    // m_rows; keep the two in step, since rows() promises it.
    for (SectionCard* section : { m_images, m_containers, m_volumes })
        page->addWidget(section);
    // The callback empties the list from which render() takes the alert's text. Without it the
    // next render would pass the same failures again.
    m_failures = new StateAlert(this, QStringLiteral("dockerFailuresAlert"),
        tr("Some Docker items could not be changed"), [this] { m_model.clearFailures(); });
    connect(&model, &DockerModel::changed, this, &DockerView::render);
    // The footprints feed nothing but the disk image figure, so their changes need the statistics
    // and not a whole render().
    connect(&footprints, &ToolFootprints::changed, this, &DockerView::renderStatistics);
    // Comes last because it touches the widgets created above, m_failures included. It fills the
    // page from whatever the model already holds.
    render();
}

// The remove button has to exist before the selection summary that takes it, and the summary
// before the header card that places both it and the statistics row.
QWidget* DockerView::buildHeader()
{
    m_remove = new TintedButton(tr("Remove"), Color::danger, Fonts::system(12, QFont::DemiBold));
    m_remove->setObjectName(QStringLiteral("removeSelectedButton"));
    connect(m_remove, &QPushButton::clicked, this, &DockerView::confirmRemoval);
    m_selection = new SelectionSummary(m_remove);
    m_selection->bytesLabel()->setObjectName(QStringLiteral("selectedBytes"));
    auto* header = new PageHeaderCard(tr("Docker"),
        tr("Images, containers, volumes and build cache. Removing skips the Trash: "
           "images and build cache can be pulled or built again, but a volume's data "
           "is gone for good."),
        m_selection, buildStatistics());
    header->setObjectName(QStringLiteral("dockerHeaderCard"));
    return header;
}

// The row has two parts. m_metrics is a nested layout that renderStatistics() empties and refills,
// while the disk image cell, spinner and buttons sit beside it in the outer layout and therefore
// survive that clearing.
QWidget* DockerView::buildStatistics()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("dockerStatistics"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(18);
    m_metrics = new QHBoxLayout;
    m_metrics->setSpacing(18);
    line->addLayout(m_metrics);
    // The value starts empty; renderStatistics() writes it through m_diskImageBytes once a
    // measurement exists and hides the cell until then.
    m_diskImage = metricCell(
        QStringLiteral("diskImageCell"), {}, DockerPlatformTexts::diskImageLabel(), &m_diskImageBytes);
    m_diskImage->setToolTip(DockerPlatformTexts::diskImageHelp());
    line->addWidget(m_diskImage);
    // The stretch pushes the spinner and the buttons to the far end, away from the figures.
    line->addStretch(1);
    m_working = new BusyIndicator(smallSpinner);
    m_working->setObjectName(QStringLiteral("dockerWorking"));
    line->addWidget(m_working);
    m_selectUnused = new QPushButton;
    m_selectUnused->setObjectName(QStringLiteral("selectUnusedButton"));
    m_selectUnused->setFont(Fonts::system(11));
    m_selectUnused->setToolTip(
        tr("Selects every image that no container uses and no other image is built on"));
    connect(m_selectUnused, &QPushButton::clicked, this, [this] { m_model.selectUnusedImages(); });
    line->addWidget(m_selectUnused);
    m_reload = new QToolButton;
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    m_reload->setIcon(Icons::icon(QStringLiteral("arrow.clockwise")));
    m_reload->setAutoRaise(true);
    m_reload->setToolTip(tr("Reload"));
    connect(m_reload, &QToolButton::clicked, this, &DockerView::reload);
    line->addWidget(m_reload);
    return row;
}

// All the notices are created up front in one column, and renderEngine() chooses among them by
// visibility alone. The column has no margins or spacing, so hidden notices take no room.
QWidget* DockerView::buildEngineBlock()
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_notInstalled
        = notice(QStringLiteral("notInstalledNotice"), QStringLiteral("shippingbox"), Color::textSecondary,
            wrappingText(DockerPlatformTexts::notInstalled(), Fonts::system(12), Color::textSecondary));
    // Kept in a member because the message comes from the model's load error and changes, unlike
    // the fixed text of the notice above.
    m_loadErrorText = wrappingText({}, Fonts::system(12), Color::textSecondary);
    m_loadErrorText->setObjectName(QStringLiteral("loadErrorText"));
    m_loadFailed = notice(QStringLiteral("loadErrorNotice"), QStringLiteral("exclamationmark.triangle.fill"),
        Color::warning, m_loadErrorText);

    // This card carries a spinner and a button after its message, which notice() has no place for,
    // so its layout is put together here with the same padding.
    auto* notRunning = new CardBackground(Color::surface);
    notRunning->setObjectName(QStringLiteral("notRunningCard"));
    auto* line = new QHBoxLayout(notRunning);
    line->setContentsMargins(
        noticeHorizontalPadding, noticeVerticalPadding, noticeHorizontalPadding, noticeVerticalPadding);
    line->setSpacing(10);
    line->addWidget(new SymbolLabel(QStringLiteral("pause.circle"), 13, Color::textSecondary, 16));
    m_notRunningText = wrappingText({}, Fonts::system(12), Color::textSecondary);
    m_notRunningText->setObjectName(QStringLiteral("notRunningText"));
    line->addWidget(m_notRunningText, 1);
    m_starting = new BusyIndicator(smallSpinner);
    line->addWidget(m_starting);
    m_startDesktop = new QPushButton(tr("Start Docker Desktop"));
    m_startDesktop->setObjectName(QStringLiteral("startDockerDesktopButton"));
    m_startDesktop->setFont(Fonts::system(11));
    // Only asks the model to start it. The spinner and the disabled button follow from
    // isStartingDocker() in renderEngine().
    connect(m_startDesktop, &QPushButton::clicked, this, [this] { m_model.startDockerDesktop(); });
    line->addWidget(m_startDesktop);
    m_notRunning = notRunning;
    m_notPermitted = notice(QStringLiteral("notPermittedNotice"), QStringLiteral("lock"),
        Color::textSecondary,
        wrappingText(tr("Docker is running, but your account may not use it. Add it to the docker group and "
                        "sign in again."),
            Fonts::system(12), Color::textSecondary));

    for (QWidget* shown : { m_notInstalled, m_notRunning, m_notPermitted, m_loadFailed })
        column->addWidget(shown);
    m_engine = block;
    return block;
}

// The texts start empty and are filled by renderContents(), which also decides whether the card
// shows at all.
QWidget* DockerView::buildCacheCard()
{
    auto* card = new CardBackground(Color::surface);
    card->setObjectName(QStringLiteral("buildCacheCard"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(
        noticeHorizontalPadding, cardVerticalPadding, noticeHorizontalPadding, cardVerticalPadding);
    line->setSpacing(11);
    line->addWidget(new SymbolLabel(QStringLiteral("hammer"), 13, Color::textSecondary, 18));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new LineLabel(tr("Build cache"), Fonts::system(13, QFont::Medium), Color::textPrimary));
    // The detail elides on the right and its column takes the stretch, so a narrow window shortens
    // this line and leaves the size and the button their room.
    m_cacheDetail = new LineLabel({}, Fonts::system(10), Color::textSecondary, nullptr, Qt::ElideRight);
    m_cacheDetail->setObjectName(QStringLiteral("buildCacheDetail"));
    texts->addWidget(m_cacheDetail);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    m_cacheBytes = new LineLabel({}, Fonts::monospaced(12, QFont::Medium), Color::textPrimary);
    m_cacheBytes->setObjectName(QStringLiteral("buildCacheBytes"));
    line->addWidget(m_cacheBytes);
    m_clearCache = new QPushButton(tr("Clear…"));
    m_clearCache->setObjectName(QStringLiteral("clearBuildCacheButton"));
    m_clearCache->setFont(Fonts::system(11));
    connect(m_clearCache, &QPushButton::clicked, this, &DockerView::confirmPrune);
    line->addWidget(m_clearCache);
    m_cacheCard = card;
    return card;
}

// A new section has no rows yet: showSnapshot() supplies them and renderContents() hides the
// section while its list is empty.
SectionCard* DockerView::buildSection(const QString& name, const QString& title, const QString& help)
{
    auto* section = new SectionCard(title, help);
    section->setObjectName(name);
    return section;
}

// The list is replaced whenever showSnapshot() runs, so fetch it again after a model change and
// don't hold on to the row pointers.
QList<DockerRow*> DockerView::rows() const
{
    return m_rows;
}

// Null until a sheet has been opened and again once it is destroyed, because m_sheet is a
// QPointer.
ConfirmDockerRemoveSheet* DockerView::removalSheet() const
{
    return m_sheet;
}

QMessageBox* DockerView::pruneAlert() const
{
    return m_pruneAlert;
}

// Puts off the first load until the page is shown. Qt sends a show event on later visits too; by
// then status() is set and nothing is requested. The isLoading() check prevents a second request
// while the first is still unanswered.
void DockerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_model.status() && !m_model.isLoading()) m_model.requestLoad();
}

void DockerView::render()
{
    renderHeader();
    renderStatistics();
    renderEngine();
    renderContents();
    renderPruneAlert();
    // Two failures become one text of two lines. An empty list passes nullopt, meaning there is
    // nothing to present.
    m_failures->present(m_model.failures().isEmpty()
            ? std::nullopt
            : std::optional(m_model.failures().join(QLatin1Char('\n'))));
}

// Runs with each render() and once from confirmPrune(). Without an open alert it does nothing, and
// without a snapshot the figure falls back to 0 bytes.
void DockerView::renderPruneAlert()
{
    if (!m_pruneAlert) return;
    const std::optional<DockerSnapshot>& snapshot = m_model.snapshot();
    const qint64 reclaimable = snapshot ? snapshot->buildCache.reclaimableBytes : 0;
    m_pruneAlert->setInformativeText(
        tr("Removes %1 of cached build layers no build is using. The next build of each "
           "image takes longer while Docker rebuilds them.")
            .arg(viewBytesText(reclaimable)));
}

void DockerView::renderHeader()
{
    const qsizetype count = m_model.selectedCount();
    m_selection->showSelection(count, viewBytesText(m_model.selectedBytes()));
    m_remove->setText(removeLabel(count));
    // The label's width changes with the count, for instance from "Remove" to "Remove 12 Items",
    // so the layout is told to ask for the button's size again.
    m_remove->updateGeometry();
    // Needs at least one selected item, no removal under way and no container that is still busy.
    m_remove->setEnabled(count != 0 && !m_model.isRemoving() && m_model.busyContainerIDs().isEmpty());
}

// Recreates the figures in m_metrics and updates the lasting widgets beside them. It doesn't look
// at loadError(), so the figures of a snapshot the model still holds stay up beside the error
// notice.
void DockerView::renderStatistics()
{
    // takeAt() only detaches an item, so the cell and its layout item are each deleted here.
    // Skipping this would add another set of cells with every render.
    while (QLayoutItem* item = m_metrics->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<DockerSnapshot>& snapshot = m_model.snapshot();
    if (m_model.status() && m_model.status()->isRunning() && snapshot) {
        m_metrics->addWidget(
            metricCell(QStringLiteral("imagesCell"), viewBytesText(m_model.imagesTotalBytes()),
                vellumtide::Plural::counted(snapshot->images.size(), "image", "images")));
        // With 2 of 5 containers running the value reads "2 of 5"; the second number counts
        // stopped containers as well.
        m_metrics->addWidget(metricCell(QStringLiteral("containersCell"),
            tr("%1 of %2").arg(m_model.runningContainerCount()).arg(snapshot->containers.size()),
            tr("containers running")));
        m_metrics->addWidget(
            metricCell(QStringLiteral("volumesCell"), viewBytesText(m_model.volumesTotalBytes()),
                vellumtide::Plural::counted(snapshot->volumes.size(), "volume", "volumes")));
        // What the build cache card shows: docker's own summary leaves out the entries other records
        // share, and a prune could not free them either.
        m_metrics->addWidget(metricCell(QStringLiteral("buildCacheCell"),
            viewBytesText(snapshot->buildCache.reclaimableBytes), tr("build cache")));
    }
    // The measurement comes from the footprints and not from the engine, so this cell can show
    // while Docker is stopped and the other figures are absent.
    const std::optional<DevToolUsage> usage = m_footprints.usage(DevToolArea::docker);
    m_diskImage->setVisible(usage.has_value());
    if (usage) m_diskImageBytes->setText(viewBytesText(usage->totalBytes()));
    m_working->setVisible(m_model.isLoading() || m_model.isRemoving() || m_model.isPruning());
    const qsizetype unused = m_model.unusedImages().size();
    // With nothing unused the button disappears, so its text never offers 0 images. One gives
    // "Select 1 Unused Image", four give "Select 4 Unused Images".
    m_selectUnused->setVisible(unused > 0);
    m_selectUnused->setText(
        tr("Select %1 Unused %2").arg(unused).arg(unused == 1 ? tr("Image") : tr("Images")));
    m_selectUnused->setEnabled(!m_model.isRemoving());
    m_reload->setEnabled(!m_model.isLoading() && !m_model.isRemoving());
}

// Says what was found and where nothing answered, and advises a start only where one applies here.
QString DockerView::stoppedEngineText(const vellumtide::DockerStatus& status)
{
    // Without a known address the sentence leaves out the "at" part, which would otherwise end in
    // a gap.
    QString text = status.address.isEmpty()
        ? tr("Docker's client was found, but no engine answers it, so its images and containers cannot be "
             "listed.")
        : tr("Docker's client was found, but no engine answers at %1, so its images and containers cannot "
             "be listed.")
              .arg(status.address);
    if (!status.startCommand.isEmpty()) text += u' ' + tr("Start it with \"%1\".").arg(status.startCommand);
    return text;
}

// Before the first status arrives each of these conditions is false, so no notice shows.
void DockerView::renderEngine()
{
    const std::optional<vellumtide::DockerStatus>& status = m_model.status();
    m_notInstalled->setVisible(status && status->kind == Kind::notInstalled);
    m_notRunning->setVisible(status && status->kind == Kind::notRunning);
    m_notPermitted->setVisible(status && status->kind == Kind::notPermitted);
    m_loadFailed->setVisible(status && status->isRunning() && m_model.loadError());
    m_loadErrorText->setText(m_model.loadError().value_or(QString()));
    // Hidden whole, so that it leaves no gap between the cards.
    m_engine->setVisible(m_notInstalled->isVisibleTo(m_engine) || m_notRunning->isVisibleTo(m_engine)
        || m_notPermitted->isVisibleTo(m_engine) || m_loadFailed->isVisibleTo(m_engine));
    // Only Desktop can be started from here; a system's own engine is started by its service manager.
    const bool desktop = m_model.isDesktopEngine();
    // The text is written even while its card is hidden, so a missing status is replaced by a
    // plain "not running" one to build the sentence from.
    m_notRunningText->setText(desktop
            ? tr("Docker Desktop is not running, so its images and containers cannot be listed.")
            : stoppedEngineText(status.value_or(vellumtide::DockerStatus::notRunning())));
    m_starting->setVisible(m_model.isStartingDocker());
    m_startDesktop->setVisible(desktop);
    m_startDesktop->setEnabled(!m_model.isStartingDocker());
}

// The contents show only with a running engine, no load error and a snapshot. If one of these
// fails, `snapshot` is empty: when the engine stops, it differs from m_shown, showSnapshot()
// receives an empty DockerSnapshot, the rows go and the three sections are hidden.
void DockerView::renderContents()
{
    const std::optional<vellumtide::DockerStatus>& status = m_model.status();
    const bool shown = status && status->isRunning() && !m_model.loadError() && m_model.snapshot();
    const std::optional<DockerSnapshot> snapshot = shown ? m_model.snapshot() : std::nullopt;
    // Compares by value, so a reload that brings equal data, or a change that only concerns the
    // selection, keeps the existing row widgets.
    if (snapshot != m_shown) {
        m_shown = snapshot;
        showSnapshot(snapshot.value_or(DockerSnapshot {}));
    }
    // Selection and removal state are not part of the snapshot, so each row reads them again even
    // when no row was recreated.
    for (DockerRow* row : m_rows)
        row->refresh();
    const vellumtide::DockerBuildCache cache
        = snapshot ? snapshot->buildCache : vellumtide::DockerBuildCache {};
    m_cacheCard->setVisible(cache.entryCount > 0);
    m_cacheDetail->setText(cacheDetail(cache));
    m_cacheBytes->setText(viewBytesText(cache.reclaimableBytes));
    // The card needs entries but the button needs bytes to free: 5 entries with 0 reclaimable
    // bytes leave the card visible and its button disabled.
    m_clearCache->setEnabled(cache.reclaimableBytes != 0 && !m_model.isPruning() && !m_model.isRemoving());
    m_images->setVisible(snapshot && !snapshot->images.isEmpty());
    m_containers->setVisible(snapshot && !snapshot->containers.isEmpty());
    m_volumes->setVisible(snapshot && !snapshot->volumes.isEmpty());
}

// Creates a row for each item and hands the rows to their sections. Clearing m_rows only forgets
// the pointers and deletes no widget.
void DockerView::showSnapshot(const DockerSnapshot& snapshot)
{
    m_rows.clear();
    // Copies the rows into a list of QWidget pointers because a QList of a derived pointer type
    // doesn't convert to one of the base type. Appending to m_rows here makes the order of the
    // three calls below the order of rows().
    const auto arrange = [this](SectionCard* section, const QList<DockerRow*>& rows) {
        QList<QWidget*> widgets;
        for (DockerRow* row : rows)
            widgets << row;
        section->showRows(widgets);
        m_rows += rows;
    };
    QList<DockerRow*> images;
    for (const vellumtide::DockerImage& image : snapshot.images)
        images << new ImageRow(m_model, image);
    arrange(m_images, images);
    QList<DockerRow*> containers;
    for (const vellumtide::DockerContainer& container : snapshot.containers)
        containers << new ContainerRow(m_model, container);
    arrange(m_containers, containers);
    QList<DockerRow*> volumes;
    for (const vellumtide::DockerVolume& volume : snapshot.volumes)
        volumes << new VolumeRow(m_model, volume);
    arrange(m_volumes, volumes);
}

void DockerView::confirmRemoval()
{
    // Allows one sheet at a time: while the QPointer is set, further clicks do nothing.
    if (m_sheet) return;
    m_sheet = new ConfirmDockerRemoveSheet(m_model, window());
    m_sheet->open();
}

// Asks before the cache is cleared. As open() returns at once, model signals keep arriving while
// the alert is up, and render() can update its figure.
void DockerView::confirmPrune()
{
    if (m_pruneAlert) return;
    auto* alert = new QMessageBox(QMessageBox::Warning, tr("Clear the build cache?"),
        tr("Clear the build cache?"), QMessageBox::NoButton, window());
    alert->setObjectName(QStringLiteral("clearBuildCacheAlert"));
    alert->setWindowModality(Qt::WindowModal);
    // Deleting the alert on close also resets m_pruneAlert, which is what lets the next click open
    // a new one.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* clear = alert->addButton(tr("Clear"), QMessageBox::DestructiveRole);
    // Return then cancels, so clearing takes a deliberate choice of the other button.
    alert->setDefaultButton(cancel);
    clear->setObjectName(QStringLiteral("clearButton"));
    // The prune hangs on this one button, so Cancel or closing the alert leaves the cache alone.
    // With `this` as context the connection ends with the page.
    connect(clear, &QPushButton::clicked, this, [this] { m_model.pruneBuildCache(); });
    // Must be set before renderPruneAlert(), which returns early while the pointer is null and
    // would leave the alert without its explanation.
    m_pruneAlert = alert;
    renderPruneAlert();
    alert->open();
}

// Loads first and measures afterwards: the footprints are refreshed once the load has ended. The
// lambda captures their pointer and not `this`, so it needs nothing from the page by then.
void DockerView::reload()
{
    // Tied to the footprints, not the page: the measurement still follows when the user has moved on.
    ToolFootprints* footprints = &m_footprints;
    AsyncSteps::whenEnded(m_model.requestLoad(), footprints, [footprints] { footprints->refresh(); });
}

} // namespace mossgate
