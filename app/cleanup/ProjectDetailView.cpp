/*
 * Builds the page of one project and updates it from the session's signals. The header, agents
 * card, empty card and item list are made once in the constructor; the card of unsynced work comes
 * and goes with the git state. showGit handles the git line and that card, showItems matches the
 * rows to the sorted items and then calls showTicks, and showArchiveState enables or disables the
 * archive menu. The widgets have to exist before the first of these calls, which is why the
 * constructor makes them at its end.
 */
#include "cleanup/ProjectDetailView.h"

#include "agents/AgentsCard.h"
#include "agents/UnsyncedWorkCard.h"
#include "archive/ArchiveMenu.h"
#include "cleanup/ExternalApps.h"
#include "cleanup/GitLine.h"
#include "cleanup/ScanSession.h"
#include "cleanup/TrashActionCluster.h"
#include "organize/MoveProjectMenu.h"
#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/MeasuredSize.h"
#include "widgets/PageLayout.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::CleanableItem;
using vellumtide::GitDetails;
using vellumtide::GitStatus;

namespace {
constexpr int detailHeaderPadding = 16;
constexpr int headerRowSpacing = 10;
constexpr int topRowSpacing = 16;
constexpr int titleLineSpacing = 5;
constexpr int gitLineGap = 2;
constexpr int actionSpacing = 7;

// The widgets inside `within` that Tab stops at, in the window's focus order.
QList<QWidget*> tabStopsIn(QWidget* within)
{
    QList<QWidget*> stops;
    // The focus chain is a ring through the whole window, so the walk ends when it comes back to
    // `within`, which is itself not listed. The bit test also accepts StrongFocus and WheelFocus,
    // since both include TabFocus, but not ClickFocus.
    for (QWidget* next = within->nextInFocusChain(); next != within; next = next->nextInFocusChain())
        if (within->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) != 0) stops.append(next);
    return stops;
}

// Tab goes through `later`'s widgets right after `earlier`'s, as the page reads, whenever either was made.
void followInTabOrder(QWidget* earlier, QWidget* later)
{
    const QList<QWidget*> before = tabStopsIn(earlier);
    // Without a stop in `earlier` there is nothing to attach to, and the order stays as it is.
    if (before.isEmpty()) return;
    QWidget* previous = before.constLast();
    // The stops of `later` are collected once, before setTabOrder starts to change the chain. If
    // `earlier` ends with B and `later` holds C and D, the calls are B to C, then C to D.
    for (QWidget* stop : tabStopsIn(later)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}
} // namespace

// The page keeps its own const copy of the project, so the name, path and parent stay as they were
// at construction. Items and git details are looked up in the session by the project's id each
// time.
ProjectDetailView::ProjectDetailView(ScanSession& session, AgentsModel& agents, OrganizeModel& organize,
    DestinationsStore& destinations, const vellumtide::Project& project, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_project(project)
    , m_list(new RowStack(Color::surface))
    , m_rows(*m_list)
{
    setObjectName(QStringLiteral("ProjectDetailView"));
    m_page = PageLayout::scrollingColumn(this);
    m_header = makeHeader(organize, destinations);
    // The header has to be the first widget of the page, because showGit inserts its card at index
    // 1.
    m_page->addWidget(m_header);
    m_page->addWidget(new AgentsCard(agents, session, project));
    m_empty = PageLayout::emptyCard(tr("Nothing cleanable found in this project."), nullptr);
    m_list->setObjectName(QStringLiteral("itemList"));
    m_page->addWidget(m_empty);
    m_page->addWidget(m_list);

    connect(&session, &ScanSession::gitDetailsByProjectChanged, this, &ProjectDetailView::showGit);
    // Duplicate clones depend on the other projects too.
    connect(&session, &ScanSession::projectsChanged, this, &ProjectDetailView::showGit);
    connect(&session, &ScanSession::itemsByProjectChanged, this, &ProjectDetailView::showItems);
    // Sizes decide the order, so a new one has to go through showItems and not just refresh the
    // rows.
    connect(&session, &ScanSession::sizeByItemChanged, this, &ProjectDetailView::showItems);
    connect(&session, &ScanSession::selectedItemIDsChanged, this, &ProjectDetailView::showTicks);
    // The door's words for an item it refused come with the run's failures.
    connect(&session, &ScanSession::trashFailuresChanged, this, &ProjectDetailView::showTicks);
    // A row that is a nested project of its own says that project's state.
    connect(&session, &ScanSession::gitDetailsByProjectChanged, this, &ProjectDetailView::showTicks);
    connect(&session, &ScanSession::archiveProgressChanged, this, &ProjectDetailView::showArchiveState);
    showGit();
    showItems();
    showArchiveState();
}

QWidget* ProjectDetailView::makeHeader(OrganizeModel& organize, DestinationsStore& destinations)
{
    auto* header = new CardBackground(Color::surface);
    header->setObjectName(QStringLiteral("projectHeaderCard"));
    auto* name = new LineLabel(
        m_project.name, Fonts::system(18, QFont::Bold), Color::textPrimary, header, Qt::ElideRight);
    name->setObjectName(QStringLiteral("projectNameLabel"));
    // Eliding in the middle keeps both the start of a long path and its last folder readable.
    auto* path
        = new LineLabel(m_project.url, Fonts::monospaced(11), Color::textSecondary, header, Qt::ElideMiddle);
    path->setObjectName(QStringLiteral("projectPathLabel"));
    m_gitLine = new GitLine(header);
    m_gitLine->setContentsMargins(0, gitLineGap, 0, 0);
    m_cluster = new TrashActionCluster(m_session, TrashScope::project(m_project.id), header);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(titleLineSpacing);
    titles->addWidget(name);
    titles->addWidget(path);
    titles->addWidget(m_gitLine);
    auto* topRow = new QHBoxLayout;
    topRow->setSpacing(topRowSpacing);
    topRow->addLayout(titles, 1);
    topRow->addWidget(m_cluster, 0, Qt::AlignTop);
    topRow->setAlignment(titles, Qt::AlignTop);

    QHBoxLayout* actionRow = makeOpenButtons();
    // The stretch keeps the open buttons at the left and pushes the menus to the right edge.
    actionRow->addStretch(1);
    // For a nested project both menu pointers stay null, so code that uses them has to test them
    // first, as showArchiveState does.
    if (!m_project.parentProjectID) {
        m_moveMenu = new MoveProjectMenu(organize, m_session, m_project, false, header);
        m_archiveMenu = new ArchiveMenu(m_session, destinations, m_project, false, header);
        m_archiveMenu->setToolTip(
            tr("Copy this project to another drive, verify the copy, then move the original to the Trash"));
        actionRow->addWidget(m_moveMenu);
        actionRow->addWidget(m_archiveMenu);
    }

    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(
        detailHeaderPadding, detailHeaderPadding, detailHeaderPadding, detailHeaderPadding);
    column->setSpacing(headerRowSpacing);
    // The rows were built without a parent; adding them to the header's own layout gives their
    // buttons and labels a place in the header.
    column->addLayout(topRow);
    column->addLayout(actionRow);
    return header;
}

QHBoxLayout* ProjectDetailView::makeOpenButtons()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(actionSpacing);
    // The applications are asked for once, when the page is made, so the buttons do not change
    // during its life.
    for (const ExternalApps::Target& target : ExternalApps::available()) {
        auto* button = new QPushButton(Icons::icon(target.icon), target.name);
        button->setObjectName(QStringLiteral("openIn:") + target.id);
        button->setFont(Fonts::system(11, QFont::Medium));
        // Inside a dialog a push button is an auto-default one, which Enter can press; this turns
        // that off.
        button->setAutoDefault(false);
        // The lambda captures a copy of the target, since the loop's reference is gone by the time
        // of a click.
        connect(button, &QPushButton::clicked, this,
            [this, target] { ExternalApps::open(target, m_project.url); });
        row->addWidget(button);
    }
    return row;
}

UnsyncedWorkCard* ProjectDetailView::unsyncedCard() const
{
    return m_unsynced;
}

QList<CleanableItem> ProjectDetailView::displayOrder() const
{
    // A project without an entry in the session's map gives an empty list, and showItems then
    // shows the empty card.
    return MeasuredSize::largestFirst(m_session.itemsByProject().value(m_project.id),
        [this](const CleanableItem& item) { return MeasuredSize::of(m_session.sizeByItem(), item.id); });
}

QList<ItemRow*> ProjectDetailView::itemRows() const
{
    QList<ItemRow*> rows;
    // The cast holds because showItems fills m_list with ItemRow objects.
    for (QWidget* row : m_list->rows())
        rows.append(static_cast<ItemRow*>(row));
    return rows;
}

void ProjectDetailView::showGit()
{
    const std::optional<GitDetails> details = m_session.gitDetails(m_project.id);
    m_gitLine->setVisible(details.has_value());
    // Without details the line is only hidden; it keeps its old entries until there are facts to
    // show again.
    if (details) m_gitLine->showDetails(*details, m_session.duplicateClones(m_project.id));

    const bool wantsCard = details && details->status.hasUnsyncedWork();
    // A card is replaced when its details differ, so going from one uncommitted change to two
    // makes a new card, while a signal that changed nothing here leaves it standing. The QPointer
    // turns null on delete, and the next test relies on that to make the new card. *details is
    // read only when wantsCard is true, which means there are details.
    if (m_unsynced && (!wantsCard || m_unsynced->details() != *details)) delete m_unsynced;
    if (wantsCard && !m_unsynced) {
        m_unsynced = new UnsyncedWorkCard(m_project, *details);
        // Between the header and the agents card, and so for Tab too: made after the agents card, it would
        // come after it.
        m_page->insertWidget(1, m_unsynced);
        // This has to follow the insertion: setTabOrder needs both widgets in the same window, and
        // the card has no place in it before.
        followInTabOrder(m_header, m_unsynced);
    }
}

void ProjectDetailView::showItems()
{
    const QList<CleanableItem> items = displayOrder();
    // Rows are keyed by the item's id alone, so new sizes and ticks leave a row in being and at
    // most move it.
    m_rows.show(
        items, [](const CleanableItem& item) { return item.id; },
        [this](const CleanableItem& item) { return new ItemRow(m_session, item, m_list); });
    m_empty->setVisible(items.isEmpty());
    m_list->setVisible(!items.isEmpty());
    // New rows have refreshed themselves in their constructor; this call is for the kept ones,
    // whose size may be what changed.
    showTicks();
}

void ProjectDetailView::showTicks()
{
    for (ItemRow* row : m_rows.all())
        row->refresh();
}

void ProjectDetailView::showArchiveState()
{
    // The progress is asked for without a project, so an archive run of another project disables
    // this menu too.
    if (m_archiveMenu) m_archiveMenu->setEnabled(!m_session.archiveProgress());
}

} // namespace mossgate
