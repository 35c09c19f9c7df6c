/*
 * Builds the sidebar column: a header with the folder, the total and the sort control, then the
 * list over SidebarModel, then the selection footer. The session holds the selection;
 * showSessionSelection() copies it into the list and takeListSelection() copies a user's pick
 * back, with m_showingSelection keeping the first from triggering the second. Folder and sort mode
 * follow the session's signals directly, while the total and the footer wait for the model's
 * synced(). Header, list and footer must exist before the refresh calls that end the constructor,
 * because those write to them.
 */
#include "shell/SidebarView.h"

#include "agents/AgentsModel.h"
#include "cleanup/ExternalApps.h"
#include "cleanup/SelectionFooter.h"
#include "shell/AppModels.h"
#include "shell/FeatureViews.h"
#include "shell/SidebarDelegate.h"
#include "shell/SidebarModel.h"
#include "shell/UnsyncedFilterChip.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/SegmentedToggle.h"

#include "base/ByteCountFormatter.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace mossgate {

namespace {

QToolButton* iconButton(
    const QString& symbol, const QString& name, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(Icons::icon(symbol));
    button->setAutoRaise(true);
    button->setToolTip(name);
    button->setAccessibleName(name);
    ColorBinding::bind(button, QPalette::ButtonText, Color::textSecondary);
    return button;
}

// The header row of a section: its title, and the chip beside "Projects".
QWidget* sectionHeader(const QString& title, QWidget* trailing, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("section ") + title);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(2, 0, 8, 0);
    row->addWidget(new LineLabel(title, Fonts::system(11, QFont::DemiBold), Color::textSecondary, header));
    row->addStretch();
    // The chip is created without a parent; adding it to the layout makes `header` its owner.
    if (trailing) row->addWidget(trailing);
    return header;
}

} // namespace

SidebarView::SidebarView(AppModels& models, std::function<void()> onPick, QWidget* parent)
    : QWidget(parent)
    , m_models(models)
    , m_model(new SidebarModel(models, this))
{
    setObjectName(QStringLiteral("SidebarView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(std::move(onPick)));
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    ColorBinding::bind(divider, QPalette::Window, Color::border);
    column->addWidget(divider);
    buildList();
    column->addWidget(m_list, 1);
    m_footer = new SelectionFooter(models.session(), this);
    column->addWidget(m_footer);

    ScanSession& session = models.session();
    connect(&session, &ScanSession::rootURLChanged, this, &SidebarView::refreshFolder);
    connect(&session, &ScanSession::isScanningChanged, this, &SidebarView::refreshFolder);
    connect(&session, &ScanSession::sortModeChanged, this, &SidebarView::refreshSortMode);
    connect(&session, &ScanSession::selectionChanged, this, &SidebarView::showSessionSelection);
    // Ticks come in bursts while a scan pre-selects items; the footer follows them at the list's pace.
    for (const auto signal : { &ScanSession::selectedItemIDsChanged, &ScanSession::selectedCacheIDsChanged,
             &ScanSession::isTrashingChanged })
        connect(&session, signal, m_model, &SidebarModel::scheduleSync);
    connect(m_model, &SidebarModel::synced, this, &SidebarView::refreshTotals);
    // A sync may have added or removed the row of the selected project, so the selection is looked
    // up again after each one.
    connect(m_model, &SidebarModel::synced, this, &SidebarView::showSessionSelection);
    connect(m_model, &SidebarModel::projectsRebuilt, this, &SidebarView::showRebuiltProjects);
    // The signals only report changes, so the first state is read here.
    refreshFolder();
    refreshTotals();
    refreshSortMode();
    showSessionSelection();
}

QWidget* SidebarView::buildHeader(std::function<void()> onPick)
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("sidebarHeader"));
    header->setAutoFillBackground(true);
    ColorBinding::bind(header, QPalette::Window, Color::surface);

    m_folderName = new LineLabel(
        QString(), Fonts::system(14, QFont::Bold), Color::textPrimary, header, Qt::ElideRight);
    m_folderName->setObjectName(QStringLiteral("folderName"));
    m_folderPath
        = new LineLabel(QString(), Fonts::monospaced(10), Color::textSecondary, header, Qt::ElideMiddle);
    m_folderPath->setObjectName(QStringLiteral("folderPath"));
    m_rescan
        = iconButton(QStringLiteral("arrow.clockwise"), tr("Rescan"), QStringLiteral("rescanButton"), header);
    connect(m_rescan, &QToolButton::clicked, this, &SidebarView::rescan);
    QToolButton* changeFolder = iconButton(
        QStringLiteral("folder"), tr("Change folder"), QStringLiteral("changeFolderButton"), header);
    // The callback is moved into the lambda and lives as long as the connection, so each click can
    // call it.
    connect(changeFolder, &QToolButton::clicked, this, [onPick = std::move(onPick)] { onPick(); });

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(m_folderName);
    names->addWidget(m_folderPath);
    auto* folderRow = new QHBoxLayout;
    folderRow->addLayout(names, 1);
    folderRow->addWidget(m_rescan);
    folderRow->addWidget(changeFolder);

    m_total = new LineLabel(QString(), Fonts::monospaced(11, QFont::DemiBold), Color::accent, header);
    m_total->setObjectName(QStringLiteral("reclaimableTotal"));
    m_sortModes = new SegmentedToggle(header);
    m_sortModes->setObjectName(QStringLiteral("sortControl"));
    m_sortModes->setToolTip(tr("Sort projects by reclaimable size, or by last "
                               "commit with the longest untouched first"));
    // The mode's integer value serves as the option's id; picked() hands it back and it is cast to
    // ProjectSortMode again.
    for (const ProjectSortMode mode : allProjectSortModes())
        m_sortModes->addOption(int(mode), toString(mode), QStringLiteral("sort") + toString(mode));
    connect(m_sortModes, &SegmentedToggle::picked, this,
        [this](int mode) { m_models.session().setSortMode(ProjectSortMode(mode)); });

    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(5);
    totalRow->addWidget(new LineLabel(tr("Reclaimable"), Fonts::system(11), Color::textSecondary, header));
    totalRow->addWidget(m_total);
    totalRow->addStretch();
    totalRow->addWidget(m_sortModes);

    auto* block = new QVBoxLayout(header);
    block->setContentsMargins(14, 12, 14, 12);
    block->setSpacing(6);
    block->addLayout(folderRow);
    block->addLayout(totalRow);
    return header;
}

void SidebarView::buildList()
{
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("sidebarList"));
    m_list->setModel(m_model);
    // setItemDelegate() takes no ownership, so the list is made the delegate's parent.
    m_list->setItemDelegate(new SidebarDelegate(m_list));
    m_list->setHeaderHidden(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformRowHeights(false);
    m_list->setAnimated(false);
    m_list->setIndentation(14);
    m_list->setMouseTracking(true);
    // With both fills off, the colour drawn by paintEvent() shows behind the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Needs the model set above, since the header widgets are attached to its section indexes. The
    // selection model connected next is likewise the one that setModel() created.
    installSectionHeaders();
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &SidebarView::takeListSelection);
    connect(m_list, &QTreeView::customContextMenuRequested, this, &SidebarView::showProjectMenu);
}

void SidebarView::installSectionHeaders()
{
    for (const QModelIndex& section : m_model->sections()) {
        const QString title = section.data().toString();
        QWidget* chip
            = section == m_model->projectsSection() ? new UnsyncedFilterChip(m_models.session()) : nullptr;
        // The list takes ownership of the index widget. The model makes its top-level rows once,
        // in its constructor, and neither removes nor moves them afterwards, so a header stays for
        // the life of the list.
        m_list->setIndexWidget(section, sectionHeader(title, chip, m_list->viewport()));
        m_list->expand(section);
    }
}

void SidebarView::rescan()
{
    ScanSession& session = m_models.session();
    // Without a chosen folder there is nothing to scan, but the agents are still reloaded.
    if (session.rootURL()) session.startScan(*session.rootURL());
    m_models.agents().reload();
}

void SidebarView::refreshFolder()
{
    const QString root = m_models.session().rootURL().value_or(QString());
    // The last part of the path serves as the name: /home/me/code shows "code" above the full
    // path.
    m_folderName->setText(root.isEmpty() ? QString() : QFileInfo(root).fileName());
    m_folderPath->setText(root);
    m_rescan->setEnabled(!m_models.session().isScanning());
}

void SidebarView::refreshTotals()
{
    m_total->setText(vellumtide::ByteCountFormatter::string(m_models.session().totalReclaimableBytes()));
    m_footer->refresh();
}

void SidebarView::refreshSortMode()
{
    m_sortModes->setChosen(int(m_models.session().sortMode()));
}

void SidebarView::showSessionSelection()
{
    const std::optional<SidebarSelection>& selection = m_models.session().selection();
    const QModelIndex index = selection ? m_model->indexOf(*selection) : QModelIndex();
    // Both tests are needed: clearSelection() leaves the current index where it was, so a row can
    // be current without being selected. When both hold, the list already shows the selection and
    // is left alone.
    if (index == m_list->selectionModel()->currentIndex() && m_list->selectionModel()->isSelected(index))
        return;
    // Selecting below makes selectionChanged call takeListSelection() before this function
    // returns. The flag is true until then, so nothing is written back to the session, and the
    // guard restores it on return.
    const QScopedValueRollback guard(m_showingSelection, true);
    if (index.isValid())
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        m_list->selectionModel()->clearSelection();
}

void SidebarView::takeListSelection()
{
    if (m_showingSelection) return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // An emptied list selection is not passed on, so the session keeps its own when the list has
    // no row to show for it.
    if (!selected.isEmpty()) m_models.session().setSelection(m_model->selectionAt(selected.constFirst()));
}

// The project rows are new after a rebuild, so every group starts collapsed; the list goes back to its top
// and shows the selection again if it is still in the tree.
void SidebarView::showRebuiltProjects()
{
    m_list->scrollToTop();
    showSessionSelection();
}

void SidebarView::showProjectMenu(const QPoint& position)
{
    // Each step may come up empty, and then no menu opens: empty space or a section gives no tag,
    // a tag may hold no project id, and the session may no longer know the id.
    const std::optional<SidebarSelection> tag = m_model->selectionAt(m_list->indexAt(position));
    const std::optional<QUuid> id = tag ? tag->projectID() : std::nullopt;
    const std::optional<vellumtide::Project> project = id ? m_models.session().project(*id) : std::nullopt;
    if (!project) return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("projectMenu"));
    // popup() returns at once, so the menu lives on the heap and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions run after this function has returned, so they hold their own copies of the
    // target and the folder.
    for (const ExternalApps::Target& target : ExternalApps::available())
        menu->addAction(tr("Open in %1").arg(target.name), this,
            [target, folder = project->url] { ExternalApps::open(target, folder); });
    menu->addSeparator();
    // Moving and archiving are offered only for a project without a parent project; a nested one
    // gets just the open and copy actions.
    if (!project->parentProjectID) {
        menu->addMenu(FeatureViews::moveProjectMenu(*project, m_models, menu));
        QMenu* archive = FeatureViews::archiveMenu(*project, m_models, menu);
        // While the session reports archive progress, the entry stays visible but can't be opened.
        if (m_models.session().archiveProgress()) archive->setEnabled(false);
        menu->addMenu(archive);
    }
    menu->addAction(
        tr("Copy Path"), this, [path = project->url] { QGuiApplication::clipboard()->setText(path); });
    // The requested position is relative to the viewport, not to the list widget.
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

// Lays the background under the whole column; the header and the divider fill themselves over it.
void SidebarView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::color(Color::appBackground));
}

} // namespace mossgate
