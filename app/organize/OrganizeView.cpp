/*
 * Draws the Organize page and passes the user's actions to the model. The constructor builds the
 * widgets once and connects the model's changed signal to refresh, which then redraws the header,
 * the sections, the folded list of projects already in place, the notes and the failure alert from
 * the model's state. The view keeps little state itself: whether that list is unfolded, and the
 * rows it can reuse. Moving and undoing each go through a confirmation window first, and folders
 * are picked through the chooser handed in at construction.
 */
#include "organize/OrganizeView.h"

#include "organize/ConfirmOrganizeSheet.h"
#include "organize/OrganizeModel.h"
#include "organize/OrganizeRow.h"
#include "organize/OrphanHistoryRow.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/NextTurn.h"
#include "widgets/PageHeaderCard.h"
#include "widgets/PageLayout.h"
#include "widgets/SectionCard.h"
#include "widgets/SegmentedToggle.h"
#include "widgets/StateAlert.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TintedButton.h"
#include "widgets/WrappingText.h"

#include "base/Plural.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mossgate {

using namespace vellumtide;

namespace {
constexpr int smallSpinnerDiameter = 16;
constexpr int buttonSpacing = 7;
constexpr int settingsSpacing = 14;
constexpr int cardHorizontalPadding = 14;
constexpr int cardVerticalPadding = 12;
constexpr int headerVerticalPadding = 10;
constexpr int organizedVerticalPadding = 6;

// Whether undoing the run points any agent's records back: a move that touched no history has nothing
// of it to reverse.
bool pointedAnyHistory(const vellumtide::OrganizeRun& run)
{
    // A single counted record is enough: a run whose moves are all zero except for one with one
    // Codex thread gives true. Warnings in the report play no part.
    return std::any_of(run.moves.cbegin(), run.moves.cend(), [](const vellumtide::MoveRecord& move) {
        const vellumtide::RelinkReport& report = move.relink;
        return !report.claudeFolderMoves.isEmpty()
            || report.claudeHistoryFolders + report.claudeDesktopSessions + report.claudeProjectSettings
                + report.codexThreads + report.codexProjectRoots + report.codexTrustEntries
            > 0;
    });
}

// The label starts empty; the refresh methods fill in the number. The shared object name means a
// lookup by name has to start from the section, not from the page.
LineLabel* countLabel(QWidget* parent)
{
    auto* count = new LineLabel({}, Fonts::monospaced(11, QFont::Medium), Color::textSecondary, parent);
    count->setObjectName(QStringLiteral("sectionCount"));
    return count;
}

// Besides returning the card, this sets `count`, a reference to the caller's pointer, so the view
// can update the number later without searching for the label.
SectionCard* section(const QString& objectName, const QString& title, const QString& note, LineLabel*& count)
{
    auto* card = new SectionCard(title, note);
    card->setObjectName(objectName);
    count = countLabel(card->header());
    card->addToHeader(count);
    return card;
}

// Shows one row per value in `card`, reusing the row of a value shown before and making a new one when a
// value is new or has changed (a row shows one value for its whole life).
template <typename Row, typename Value, typename Make>
void showRows(SectionCard* card, QHash<QString, Row*>& rows, const QList<Value>& values,
    QString (*keyOf)(const Value&), const Value& (Row::*shown)() const, Make make)
{
    // Rows are looked up in the old map and collected in a new one, so a row whose value is gone
    // or replaced drops out of both the map and the order given to the card. Keys must be unique
    // within `values`, or two values would compete for one row.
    QHash<QString, Row*> kept;
    QList<QWidget*> order;
    for (const Value& value : values) {
        Row* row = rows.value(keyOf(value));
        // A known key isn't enough: the row must also show an equal value, because it can't take a
        // new one. An entry whose destination changed therefore gets a new row under the same key.
        if (!row || (row->*shown)() != value) row = make(value);
        kept.insert(keyOf(value), row);
        order.append(row);
    }
    rows = kept;
    card->showRows(order);
}

// The source path identifies an entry however its group, destination or status changes.
QString entryKey(const OrganizeEntry& entry)
{
    return entry.candidate.path;
}

QString orphanKey(const OrphanedHistory& orphan)
{
    return orphan.missingPath;
}

// Unlike the rows of the other sections, these are plain widgets with no value to compare, so
// showAlreadyIn makes them anew each time.
QWidget* organizedRow(const OrganizeModel& model, const OrganizeEntry& entry, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("organizedRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(
        cardHorizontalPadding, organizedVerticalPadding, cardHorizontalPadding, organizedVerticalPadding);
    auto* line = new QHBoxLayout;
    column->addLayout(line);
    line->addWidget(new LineLabel(entry.candidate.name(), Fonts::system(12), Color::textPrimary, row));
    line->addStretch(1);
    auto* path = new LineLabel(model.displayPath(entry.candidate.path), Fonts::monospaced(10),
        Color::textSecondary, row, Qt::ElideMiddle);
    // Lets a long path shrink and lose its middle instead of forcing the row wider.
    path->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    line->addWidget(path);
    // Said on the row itself, whole, for as long as the project stays where the move put it.
    if (const std::optional<QString> recreate = model.movedEnvironmentsText(entry.candidate.path)) {
        QLabel* note = wrappingText(*recreate, Fonts::system(11), Color::warning, row);
        note->setObjectName(QStringLiteral("recreateEnvironment"));
        column->addWidget(note);
    }
    return row;
}
} // namespace

// Builds the page from top to bottom; the order of the addWidget calls is the order on screen. The
// failures live in the model, so that alert gets a callback that clears them there, while the
// add-folder error exists only in its alert and has nothing to clear.
OrganizeView::OrganizeView(OrganizeModel& model, OrganizeFolderChooser chooser, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_chooser(std::move(chooser))
    , m_failures(new StateAlert(this, QStringLiteral("organizeFailuresAlert"),
          tr("Some projects need a look"), [this] { m_model.clearFailures(); }))
    , m_addFolderError(
          new StateAlert(this, QStringLiteral("addFolderAlert"), tr("Cannot add this folder"), [] {}))
{
    setObjectName(QStringLiteral("OrganizeView"));
    QVBoxLayout* page = PageLayout::scrollingColumn(this);
    page->addWidget(headerCard());
    page->addWidget(m_loading = loadingCard());
    // Starts without text. refresh fills it with the model's notes on silent drives and unread
    // records and hides it when there are none.
    m_silentDrives = wrappingText({}, Fonts::system(11), Color::warning, this);
    m_silentDrives->setObjectName(QStringLiteral("silentDrivesNote"));
    page->addWidget(m_silentDrives);
    page->addWidget(
        m_orphanSection = section(QStringLiteral("orphanSection"), tr("History that lost its project"),
            tr("These agent sessions point to folders that were moved or renamed by hand. Relink "
               "them to where the project lives now."),
            m_orphanCount));
    // Offers the whole note on hover as well, since it is much longer than a usual section note.
    m_orphanSection->noteLabel()->setToolTip(m_orphanSection->noteLabel()->text());
    page->addWidget(
        m_readySection = section(QStringLiteral("readySection"), tr("Ready to move"), {}, m_readyCount));
    page->addWidget(m_attentionSection
        = section(QStringLiteral("attentionSection"), tr("Needs attention"), {}, m_attentionCount));
    // Created without text, because the sentence depends on the destination and on which drives
    // answered; showSections writes it.
    m_allOrganized = PageLayout::emptyCard({}, this);
    m_allOrganized->setObjectName(QStringLiteral("allOrganizedCard"));
    page->addWidget(m_allOrganized);
    page->addWidget(alreadyInCard());

    connect(&model, &OrganizeModel::changed, this, &OrganizeView::refresh);
    // The first refresh must stay at the end: it uses nearly every widget member, and those are
    // set while the cards above are built.
    refresh();
}

// Building the card also sets the members for its controls, through buttonColumn and settingsRow,
// so it has to run before the first refresh.
QWidget* OrganizeView::headerCard()
{
    auto* card = new PageHeaderCard(tr("Organize Projects"),
        tr("Gathers projects scattered around your home folder into one place. Claude Code and Codex "
           "history, project settings and MCP servers follow every project, and each run can be undone."),
        buttonColumn(), settingsRow(), 12);
    card->setObjectName(QStringLiteral("organizeHeaderCard"));
    return card;
}

QWidget* OrganizeView::buttonColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(buttonSpacing);
    // Zero gives the neutral label until showHeader knows how many projects are ticked.
    m_move = new TintedButton(moveLabel(0), Color::accent, Fonts::system(12, QFont::DemiBold), column);
    m_move->setObjectName(QStringLiteral("moveProjectsButton"));
    connect(m_move, &QPushButton::clicked, this, &OrganizeView::openSheet);
    m_undo = new QPushButton(tr("Undo Last Run"), column);
    m_undo->setObjectName(QStringLiteral("undoLastRunButton"));
    m_undo->setFlat(true);
    m_undo->setFont(Fonts::system(11));
    // The button only opens the question; the undo itself starts from the alert's own button.
    connect(m_undo, &QPushButton::clicked, this, &OrganizeView::confirmUndo);
    layout->addWidget(m_move, 0, Qt::AlignRight);
    layout->addWidget(m_undo, 0, Qt::AlignRight);
    return column;
}

QWidget* OrganizeView::settingsRow()
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(settingsSpacing);

    auto* destination = new QHBoxLayout;
    destination->setSpacing(6);
    destination->addWidget(new LineLabel(tr("Destination"), Fonts::system(11), Color::textSecondary, row));
    m_destination = new QToolButton(row);
    m_destination->setObjectName(QStringLiteral("destinationButton"));
    m_destination->setIcon(Icons::icon(QStringLiteral("folder")));
    m_destination->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_destination->setFont(Fonts::monospaced(11));
    connect(m_destination, &QToolButton::clicked, this, &OrganizeView::chooseDestination);
    destination->addWidget(m_destination);
    line->addLayout(destination);

    m_layoutPicker = new SegmentedToggle(row);
    m_layoutPicker->setObjectName(QStringLiteral("layoutPicker"));
    // Each option's id is the layout's enum value. The picked handler casts it back and showHeader
    // casts it the same way to mark the chosen one, so all three must agree.
    for (const OrganizeLayout layout : allOrganizeLayouts())
        m_layoutPicker->addOption(
            static_cast<int>(layout), title(layout), QStringLiteral("layout_") + toString(layout));
    connect(m_layoutPicker, &SegmentedToggle::picked, this,
        [this](int id) { m_model.setLayout(static_cast<OrganizeLayout>(id)); });
    line->addWidget(m_layoutPicker);
    line->addStretch(1);

    // One spinner serves both runs and refreshes, while the progress label beside it appears only
    // when the model has run progress to report.
    m_working = new BusyIndicator(smallSpinnerDiameter, row);
    m_working->setObjectName(QStringLiteral("workingSpinner"));
    line->addWidget(m_working);
    m_progress = new LineLabel({}, Fonts::system(11), Color::textSecondary, row);
    m_progress->setObjectName(QStringLiteral("runProgressLabel"));
    line->addWidget(m_progress);
    m_addFolder = new QPushButton(tr("Add Folder…"), row);
    m_addFolder->setObjectName(QStringLiteral("addFolderButton"));
    m_addFolder->setFont(Fonts::system(11));
    // Keeps Return from pressing this button if the page ever sits in a dialog, where push buttons
    // are auto-default otherwise.
    m_addFolder->setAutoDefault(false);
    m_addFolder->setToolTip(tr("Add a project folder the search did not recognize"));
    connect(m_addFolder, &QPushButton::clicked, this, &OrganizeView::addFolder);
    line->addWidget(m_addFolder);
    m_refresh = new QToolButton(row);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setIcon(Icons::icon(QStringLiteral("arrow.clockwise")));
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(tr("Look again"));
    // The refresh belongs to the model, so it goes on when the page is closed.
    connect(m_refresh, &QToolButton::clicked, &m_model, [&model = m_model] { model.refresh(); });
    line->addWidget(m_refresh);
    return row;
}

// Stands in for all the sections until the model has loaded for the first time. Later refreshes
// keep the sections on screen and show only the header's spinner.
QWidget* OrganizeView::loadingCard()
{
    auto* card = new CardBackground(Color::surface, this);
    card->setObjectName(QStringLiteral("loadingCard"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(
        cardHorizontalPadding, cardVerticalPadding, cardHorizontalPadding, cardVerticalPadding);
    line->setSpacing(9);
    line->addWidget(new BusyIndicator(smallSpinnerDiameter, card));
    line->addWidget(new LineLabel(
        tr("Looking at where your agents worked…"), Fonts::system(12), Color::textSecondary, card));
    line->addStretch(1);
    return card;
}

// Builds the stack whose first row is a button that folds and unfolds the rest. Only the header is
// made here; showAlreadyIn supplies the project rows.
QWidget* OrganizeView::alreadyInCard()
{
    m_alreadyIn = new RowStack(Color::surface, this);
    m_alreadyIn->setObjectName(QStringLiteral("alreadyInCard"));
    m_alreadyInHeader = new QPushButton(m_alreadyIn);
    m_alreadyInHeader->setObjectName(QStringLiteral("alreadyInHeader"));
    m_alreadyInHeader->setFlat(true);
    m_alreadyInHeader->setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(m_alreadyInHeader);
    line->setContentsMargins(
        cardHorizontalPadding, headerVerticalPadding, cardHorizontalPadding, headerVerticalPadding);
    line->setSpacing(6);
    m_alreadyInTitle = new LineLabel(
        {}, Fonts::system(13, QFont::DemiBold), Color::textPrimary, m_alreadyInHeader, Qt::ElideMiddle);
    m_alreadyInTitle->setObjectName(QStringLiteral("alreadyInTitle"));
    m_alreadyInTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_alreadyInCount = countLabel(m_alreadyInHeader);
    m_chevron
        = new SymbolLabel(QStringLiteral("chevron.down"), 10, Color::textSecondary, 14, m_alreadyInHeader);
    m_chevron->setObjectName(QStringLiteral("alreadyInChevron"));
    // The labels lie on top of the button and would otherwise get the mouse events themselves;
    // letting events pass through makes the whole header clickable.
    for (QWidget* part : { static_cast<QWidget*>(m_alreadyInTitle), static_cast<QWidget*>(m_alreadyInCount),
             static_cast<QWidget*>(m_chevron) })
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(m_alreadyInTitle);
    line->addWidget(m_alreadyInCount);
    line->addStretch(1);
    line->addWidget(m_chevron);
    // A QPushButton works out its size from its own text and icon, not from a layout placed inside
    // it. This button has neither, so without the minimum height the labels could be cut off.
    m_alreadyInHeader->setMinimumHeight(line->sizeHint().height());
    // Folding is a matter of the view alone, so it redraws just this card and leaves the model out
    // of it.
    connect(m_alreadyInHeader, &QPushButton::clicked, this, [this] {
        m_showOrganized = !m_showOrganized;
        showAlreadyIn();
    });
    return m_alreadyIn;
}

// Gives "Move Projects" for 0, "Move 1 Project" for 1 and "Move 3 Projects" for 3. With none
// selected the number is left out, and showHeader disables the button.
QString OrganizeView::moveLabel(qsizetype selected)
{
    if (selected == 0) return QStringLiteral("Move Projects");
    return QStringLiteral("Move ") + QString::number(selected)
        + QLatin1String(selected == 1 ? " Project" : " Projects");
}

// Shows a plain number while everything is ticked and both numbers once something isn't: 3 ticked
// where ready() is 5 gives "3 of 5 ticked".
QString OrganizeView::readyCountText(const OrganizeModel::Counts& counts)
{
    if (counts.unticked == 0) return QString::number(counts.ready());
    return QStringLiteral("%1 of %2 ticked").arg(counts.ticked).arg(counts.ready());
}

// Converts to local time first, because a run's date may be stored in UTC, as the relink's is.
QString OrganizeView::runDate(const OrganizeRun& run)
{
    return QLocale().toString(run.date.toLocalTime(), QLocale::ShortFormat);
}

// For a run with one move that touched no agent records, the text reads "1 change from", the date,
// and "will be reversed." If any move did touch them, it ends in "will be reversed, agent history
// included."
QString OrganizeView::undoMessage(const OrganizeRun& run)
{
    const qsizetype changes = run.moves.size();
    return QString::number(changes) + QLatin1String(changes == 1 ? " change" : " changes")
        + QStringLiteral(" from ") + runDate(run) + QStringLiteral(" will be reversed")
        + (pointedAnyHistory(run) ? QStringLiteral(", agent history included.") : QStringLiteral("."));
}

// The choice between project and projects follows the total, not the number done.
QString OrganizeView::progressText(qsizetype done, qsizetype total)
{
    return QStringLiteral("Moving ") + QString::number(done) + QStringLiteral(" of ")
        + vellumtide::Plural::counted(total, "project", "projects") + QStringLiteral("…");
}

// Looks at the disk again each time the page is shown, since folders can change while it is out of
// sight. This is also what starts loading when the page first appears.
void OrganizeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model.refresh();
}

// Redraws everything from the model's present state, whichever part of it changed. It must only
// read the model: it runs on the model's changed signal, so a change made here could call it
// again.
void OrganizeView::refresh()
{
    showHeader();
    showSections();
    showAlreadyIn();
    // Each text is there only when there is something to tell, so the note holds no, one or two
    // lines.
    QStringList silent;
    for (const std::optional<QString>& text : { m_model.silentDrivesText(), m_model.unreadRecordsText() })
        if (text) silent << *text;
    m_silentDrives->setVisible(!silent.isEmpty());
    m_silentDrives->setText(silent.join(u'\n'));
    // Passing nothing when there are no failures lets the alert follow the model in both
    // directions, including after its own callback has cleared the lines.
    m_failures->present(
        m_model.failures().isEmpty() ? std::nullopt : std::optional(m_model.failures().join(u'\n')));
}

void OrganizeView::showHeader()
{
    const bool running = m_model.isRunning();
    // A refresh holds back only Add Folder and another refresh. Moving, undoing and the
    // destination and layout settings stay usable then and are locked only during a run.
    const bool busy = running || m_model.isRefreshing();
    const qsizetype selected = m_model.counts().ticked;
    m_move->setText(moveLabel(selected));
    // The label's length changes with the count, so the layout has to ask for the button's size
    // again.
    m_move->updateGeometry();
    m_move->setEnabled(selected > 0 && !running);
    m_undo->setVisible(!m_model.runs().isEmpty());
    m_undo->setEnabled(!running);
    // The check is needed because constLast must not be called on an empty list. The date shown is
    // that of the run undoLastRun would take.
    if (!m_model.runs().isEmpty())
        m_undo->setToolTip(QStringLiteral("Reverses the run from ") + runDate(m_model.runs().constLast()));
    const QString root = m_model.displayPath(m_model.destinationRoot());
    m_destination->setText(root);
    m_destination->setEnabled(!running);
    m_layoutPicker->setChosen(static_cast<int>(m_model.layout()));
    m_layoutPicker->setEnabled(!running);
    m_layoutPicker->setToolTip(QStringLiteral("By agent: ") + root
        + QStringLiteral("/claude/app. By owner: the GitHub account. Flat: straight into the destination."));
    m_working->setVisible(busy);
    const auto& progress = m_model.runProgress();
    m_progress->setVisible(progress.has_value());
    // Without progress the label is hidden and simply keeps its old text.
    if (progress) m_progress->setText(progressText(progress->done, progress->total));
    m_addFolder->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
}

void OrganizeView::showSections()
{
    // Until the first load finishes, empty lists mean only that nothing is known yet. Every
    // section therefore also depends on this flag, and the page can't claim that all is in place
    // too early.
    const bool loaded = m_model.hasLoaded();
    m_loading->setVisible(!loaded);
    const QList<OrganizeEntry> ready = m_model.readyEntries();
    const QList<OrganizeEntry> blocked = m_model.blockedEntries();
    const QList<OrphanedHistory>& orphans = m_model.orphans();
    const OrganizeModel::Counts counts = m_model.counts();
    m_orphanSection->setVisible(loaded && !orphans.isEmpty());
    m_readySection->setVisible(loaded && !ready.isEmpty());
    m_attentionSection->setVisible(loaded && !blocked.isEmpty());
    // A project that needs attention is not in place, wherever the projects folder lies.
    m_allOrganized->setVisible(loaded && counts.isEverythingInPlace());
    m_alreadyIn->setVisible(loaded && !m_model.organizedEntries().isEmpty());
    m_orphanCount->setText(QString::number(counts.orphans));
    m_readyCount->setText(readyCountText(counts));
    m_attentionCount->setText(QString::number(counts.needingAttention));
    // The card was made by PageLayout, so its label is found by object name. If the name doesn't
    // match, the text is left alone.
    if (auto* label = m_allOrganized->findChild<LineLabel*>(QStringLiteral("emptyCardLabel")))
        // Said only of what was looked at: the note above names the drives that did not answer.
        label->setText(
            (m_model.silentDrives().isEmpty()
                    ? QStringLiteral("Every project in your home folder already lives in ")
                    : QStringLiteral("Every project on the drives that answered already lives in "))
            + m_model.displayPath(m_model.destinationRoot()) + u'.');

    // The rows are brought up to date even when their section is hidden, so the reuse map always
    // matches the model's lists.
    showRows(m_orphanSection, m_orphanRows, orphans, &orphanKey, &OrphanHistoryRow::orphan,
        [this](const OrphanedHistory& orphan) {
            return new OrphanHistoryRow(m_model, orphan, m_chooser, m_orphanSection);
        });
    // Ready and blocked entries have separate maps. An entry that becomes blocked drops out of
    // this one and gets a new row in the other section, built with its new status.
    showRows(m_readySection, m_readyRows, ready, &entryKey, &OrganizeRow::entry,
        [this](const OrganizeEntry& entry) { return new OrganizeRow(m_model, entry, m_readySection); });
    showRows(m_attentionSection, m_attentionRows, blocked, &entryKey, &OrganizeRow::entry,
        [this](const OrganizeEntry& entry) { return new OrganizeRow(m_model, entry, m_attentionSection); });
}

// Called by refresh and by a click on the header, so it reads the list from the model itself and
// takes nothing from its callers.
void OrganizeView::showAlreadyIn()
{
    const QList<OrganizeEntry> organized = m_model.organizedEntries();
    m_alreadyInTitle->setText(QStringLiteral("Already in ") + m_model.displayPath(m_model.destinationRoot()));
    // Counts all organized projects, including those hidden while the list is folded.
    m_alreadyInCount->setText(QString::number(organized.size()));
    m_chevron->setSymbol(m_showOrganized ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    // The header always comes first, so the list can be unfolded even when no project row shows.
    QList<QWidget*> rows { m_alreadyInHeader };
    // A project that must have an environment made again shows, folded or not.
    for (const OrganizeEntry& entry : organized)
        if (m_showOrganized || m_model.movedEnvironmentsText(entry.candidate.path))
            rows.append(organizedRow(m_model, entry, m_alreadyIn));
    // Gets the complete list each time: with three projects, folded, and one of them needing its
    // environment made again, that is the header and one row.
    m_alreadyIn->arrange(rows);
}

// Opens the chooser at the present destination. No answer means the user backed out, and the
// setting stays as it was. The button's new text comes from the model through refresh, not from
// here.
void OrganizeView::chooseDestination()
{
    const std::optional<QString> chosen = m_chooser(this,
        { m_model.destinationRoot(), QStringLiteral("Use Folder"),
            QStringLiteral("Choose the folder your projects should be gathered in") });
    if (chosen) m_model.setDestinationRoot(*chosen);
}

// Starts the chooser in the home folder and lets the model judge the choice. The model's answer
// arrives later, as a sentence to show or as nothing.
void OrganizeView::addFolder()
{
    const std::optional<QString> chosen = m_chooser(
        this, { m_model.home(), QStringLiteral("Add"), QStringLiteral("Choose a project folder to gather") });
    if (!chosen) return;
    // Clears the error of an earlier try, so it isn't taken for the answer to this one.
    m_addFolderError->present(std::nullopt);
    // The view is the context for the answer, because only its own alert uses it.
    applyOnNextTurn(m_model.addFolder(*chosen), this,
        [this](const std::optional<QString>& sentence) { m_addFolderError->present(sentence); });
}

// Asks before undoing, naming the size and date of the run. The check guards constLast below,
// which needs at least one run.
void OrganizeView::confirmUndo()
{
    if (m_model.runs().isEmpty()) return;
    const QString title = tr("Undo the last organize run?");
    // The question serves as both window title and main text. The parent is the whole window, so
    // the window-modal alert blocks that window and not just the page.
    auto* alert = new QMessageBox(QMessageBox::Question, title, title, QMessageBox::NoButton, window());
    alert->setInformativeText(undoMessage(m_model.runs().constLast()));
    alert->setObjectName(QStringLiteral("undoConfirmAlert"));
    alert->setWindowModality(Qt::WindowModal);
    // Nothing else keeps hold of the alert, so it has to delete itself when it closes.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("undoCancelButton"));
    QPushButton* undo = alert->addButton(tr("Undo"), QMessageBox::AcceptRole);
    undo->setObjectName(QStringLiteral("undoConfirmButton"));
    // As on every sheet that moves projects, Return cancels.
    undo->setAutoDefault(false);
    // Return therefore picks the harmless choice, and undoing takes a deliberate click.
    alert->setDefaultButton(cancel);
    // The undo belongs to the model, so it goes on when the page is closed.
    connect(undo, &QPushButton::clicked, &m_model, [&model = m_model] { model.undoLastRun(); });
    // open returns at once, unlike exec, so no nested event loop runs here and the buttons'
    // signals do the rest.
    alert->open();
}

// Only opens the sheet, which gets the model to work with; nothing is moved from here. The view is
// its parent and so deletes it at the latest when the page itself goes.
void OrganizeView::openSheet()
{
    (new ConfirmOrganizeSheet(m_model, this))->open();
}

} // namespace mossgate
