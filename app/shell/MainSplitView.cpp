/*
 * Builds the window's main screen and keeps it in step with AppModels. Signals from the session
 * and the archives model only say that something changed; the slots here then read the state
 * afresh. Selection and project changes go through routeDetail(), which swaps the page below the
 * scan inset, while scan, archive and restore changes show or hide the inset and the sheets.
 * Loading runs apart from this: a show by the application starts a numbered run, and a hide
 * changes the number, so that steps still waiting end without work.
 */
#include "shell/MainSplitView.h"

#include "agents/AgentsModel.h"
#include "aimodels/AIModelsModel.h"
#include "android/AndroidModel.h"
#include "apps/AppsModel.h"
#include "archive/ArchivesModel.h"
#include "cleanup/EmptyDetailView.h"
#include "docker/DockerModel.h"
#include "organize/OrganizeModel.h"
#include "overview/OverviewModel.h"
#include "shell/AppModels.h"
#include "shell/FeatureViews.h"
#include "shell/SidebarView.h"
#include "shell/SupportFolderNotices.h"
#include "shell/ToastView.h"
#include "simulators/SimulatorsModel.h"
#include "widgets/AppearanceMenu.h"
#include "widgets/AsyncSteps.h"
#include "widgets/NoticeBar.h"
#include "widgets/Palette.h"
#include "widgets/StateAlert.h"
#include "widgets/UndismissableSheet.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPromise>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace mossgate {

namespace {

constexpr int sidebarMinimumWidth = 300;
constexpr int sidebarIdealWidth = 340;
constexpr int sidebarMaximumWidth = 460;

// Ends when the session's running scan has ended (at once when none runs).
QFuture<void> scanEnded(ScanSession& session)
{
    // Without this return the future would wait for the end of some later scan, as the signal
    // below comes only with a change.
    if (!session.isScanning()) return AsyncSteps::done();
    // Shared because the slot has to finish the promise long after this function has returned.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The slot needs its own connection to undo it, but the handle exists only once connect() has
    // returned, so both sides share a place for it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &session, &ScanSession::isScanningChanged, &session, [&session, promise, connection] {
            // The signal may also tell of a start; only the change to "not scanning" ends the
            // wait.
            if (session.isScanning()) return;
            // One end is enough: left connected, the slot would run again at the end of every
            // later scan.
            QObject::disconnect(*connection);
            promise->finish();
        });
    return promise->future();
}

// A cache is named as the page lists it ("npm cache"), not by its folder's name ("_cacache").
QString trashFailureLines(const ScanSession& session, const QList<vellumtide::TrashFailure>& failures)
{
    QStringList lines;
    for (const vellumtide::TrashFailure& failure : failures)
        lines << session.failureName(failure.url) + QStringLiteral(": ") + failure.message;
    // Failures with the same name and the same message become one line: two that both read "npm
    // cache: busy" are shown once.
    lines.removeDuplicates();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

MainSplitView::MainSplitView(AppModels& models, std::function<void()> onPick, QWidget* parent,
    std::unique_ptr<ToastView::Countdown> toastCountdown)
    : QWidget(parent)
    , m_models(models)
    , m_sidebar(new SidebarView(models, std::move(onPick)))
{
    setObjectName(QStringLiteral("MainSplitView"));
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);
    auto* spacer = new QWidget(toolbar);
    // The empty expanding widget takes the free width and so pushes the appearance menu to the far
    // end of the toolbar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    toolbar->addWidget(new AppearanceMenu(toolbar));

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("mainSplitter"));
    // Dragging the handle stops at the sidebar's minimum of 300 instead of folding it away.
    m_splitter->setChildrenCollapsible(false);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(buildDetailColumn());
    // Index 1 is the detail column: it takes the width gained when the window grows, and the
    // sidebar keeps its own.
    m_splitter->setStretchFactor(1, 1);
    // For a window 1200 wide this gives 340 to the sidebar and 860 to the detail; at other widths
    // the splitter adjusts the two.
    m_splitter->setSizes({ sidebarIdealWidth, 1200 - sidebarIdealWidth });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    SupportFolderNotices& carryOver = models.supportFolderNotices();
    // The bar gets one function that reads its text and one that dismisses it. It holds no list
    // itself, so each change of the list has to reach sync(). The emptiness check must stay, as
    // constFirst() may not be called on an empty list.
    auto* carryOverBar = new NoticeBar(QStringLiteral("supportFolderNotice"),
        { [&carryOver] {
             return carryOver.pending().isEmpty() ? QString() : carryOver.pending().constFirst().text;
         },
            [&carryOver] { carryOver.dismissFirst(); } },
        this);
    connect(&carryOver, &SupportFolderNotices::pendingChanged, carryOverBar, &NoticeBar::sync);
    layout->addWidget(carryOverBar);
    ToastCenter& toasts = models.toasts();
    // Here value(0) gives a default value for an empty list, so no check is needed before it.
    auto* noticeBar = new NoticeBar(QStringLiteral("notice"),
        { [&toasts] { return toasts.notices().value(0); }, [&toasts] { toasts.dismissNotice(); } }, this);
    connect(&toasts, &ToastCenter::noticesChanged, noticeBar, &NoticeBar::sync);
    layout->addWidget(noticeBar);
    layout->addWidget(m_splitter, 1);
    new ToastView(models.toasts(), this, std::move(toastCountdown));

    ScanSession& session = models.session();
    // The failure lives in the session and not in the alert; this callback is what clears it
    // there.
    m_archiveFailed = new StateAlert(this, QStringLiteral("archiveFailedAlert"), tr("Archive failed"),
        [&session] { session.setArchiveErrorMessage(std::nullopt); });
    // What the start found of archives and restores cut short: no archive of this run failed.
    ArchivesModel& archives = models.archives();
    auto* interrupted = new StateAlert(this, QStringLiteral("interruptedArchivesAlert"),
        tr("Interrupted archives and restores"), [&archives] { archives.setInterruptedAlert(std::nullopt); });
    connect(&archives, &ArchivesModel::interruptedAlertChanged, interrupted,
        [interrupted, &archives] { interrupted->present(archives.interruptedAlert()); });
    // The interrupted runs may have been found before the connection above was made, and no signal
    // would repeat them, so the present state is handed over once here.
    interrupted->present(archives.interruptedAlert());
    m_trashFailed = new StateAlert(this, QStringLiteral("trashFailedAlert"),
        tr("Some items could not be trashed"), [&session] { session.clearTrashFailures(); });
    connect(&session, &ScanSession::selectionChanged, this, &MainSplitView::routeDetail);
    // The same selection can need another page when the list changes, as its project may have gone
    // or come back.
    connect(&session, &ScanSession::projectsChanged, this, &MainSplitView::routeDetail);
    connect(&session, &ScanSession::isScanningChanged, this, &MainSplitView::showScanInset);
    connect(&session, &ScanSession::archiveProgressChanged, this, &MainSplitView::presentRunSheets);
    connect(
        &models.archives(), &ArchivesModel::restoreProgressChanged, this, &MainSplitView::presentRunSheets);
    connect(&session, &ScanSession::archiveErrorMessageChanged, this,
        [this, &session] { m_archiveFailed->present(session.archiveErrorMessage()); });
    connect(&session, &ScanSession::trashFailuresChanged, this, [this, &session] {
        const auto& failures = session.trashFailures();
        // An empty list is passed on as no message at all, not as an empty text.
        m_trashFailed->present(
            failures.isEmpty() ? std::nullopt : std::optional(trashFailureLines(session, failures)));
    });
    // Signals report changes, not the state at the start, so each slot runs once by hand.
    // buildDetailColumn() must have run by now, since these use the page holder and the inset it
    // makes.
    routeDetail();
    showScanInset();
    presentRunSheets();
}

// Makes the column with the scan inset at its top. The page is left out: routeDetail() appends it
// below the inset and later replaces it there.
QWidget* MainSplitView::buildDetailColumn()
{
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("detailColumn"));
    m_pageHolder = new QVBoxLayout(column);
    m_pageHolder->setContentsMargins(0, 0, 0, 0);
    m_pageHolder->setSpacing(0);
    m_scanInset = FeatureViews::scanProgress(m_models, column);
    m_pageHolder->addWidget(m_scanInset);
    return column;
}

// Picks the page for the selection and swaps it in only when the key differs. Selecting a project
// that exists gives { selection, true }; if a scan then drops that project, the key becomes {
// selection, false } and the empty page replaces it. Other changes to the project leave the key
// equal, so the page and what the user did in it stay.
void MainSplitView::routeDetail()
{
    const ScanSession& session = m_models.session();
    const std::optional<SidebarSelection>& selection = session.selection();
    const std::optional<QUuid> projectID = selection ? selection->projectID() : std::nullopt;
    const std::optional<vellumtide::Project> project = projectID ? session.project(*projectID) : std::nullopt;
    const PageKey key { selection, project.has_value() };
    // On the first call m_pageKey holds nothing, which differs from any key, so a page is made
    // even without a selection.
    if (m_pageKey == key) return;
    m_pageKey = key;

    QWidget* column = m_pageHolder->parentWidget();
    QWidget* page = nullptr;
    if (project)
        page = FeatureViews::projectPage(*project, m_models, column);
    else if (selection && !projectID)
        page = FeatureViews::page(selection->kind(), m_models, column);
    // Reached without a selection, for a project the session does not find, and when a feature
    // returns no page. From here on page is not null.
    if (!page) page = new EmptyDetailView(m_models.session(), column);
    if (m_page) {
        // The old page may be the sender of the change that replaced it, so it goes once control is back.
        m_pageHolder->removeWidget(m_page);
        // Deletion waits for the event loop; until then the old page must not show beside the new
        // one.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    m_pageHolder->addWidget(page, 1);
}

void MainSplitView::showScanInset()
{
    m_scanInset->setVisible(m_models.session().isScanning());
}

// Reads both runs whichever signal came, so that the end of one does not open the splitter to
// input while the other still goes on.
void MainSplitView::presentRunSheets()
{
    const bool archiving = m_models.session().archiveProgress().has_value();
    const bool restoring = m_models.archives().restoreProgress().has_value();
    // The window's content takes no input while a sheet is up, but the window is not blocked, so that its
    // close and the application's quit reach the runs' guard, which asks (ArchiveCloseGuard).
    m_splitter->setEnabled(!archiving && !restoring);
    presentSheet(m_archiveSheet, archiving, QStringLiteral("archiveSheet"),
        [this](QWidget* sheet) { return FeatureViews::archiveProgress(m_models, sheet); });
    presentSheet(m_restoreSheet, restoring, QStringLiteral("restoreSheet"),
        [this](QWidget* sheet) { return FeatureViews::restoreProgress(m_models, sheet); });
}

// Brings one sheet in line with its run. `sheet` is the member itself, and null means that no
// sheet is up. Repeated progress signals change nothing: only a start without a sheet, or an end
// with one, does any work.
void MainSplitView::presentSheet(
    QDialog*& sheet, bool running, const QString& name, const std::function<QWidget*(QWidget*)>& content)
{
    if (running && !sheet) {
        sheet = new UndismissableSheet(this);
        sheet->setObjectName(name);
        sheet->setWindowModality(Qt::NonModal);
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content(sheet));
        // The sheet is a window of its own, which the application's Quit, bound to the main window, does
        // not reach: Ctrl+Q (which not every platform's theme binds to Quit) asks the application to quit
        // as QCoreApplication::quit() does.
        connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), sheet), &QShortcut::activated, this, [] {
            // The event can live on the stack because sendEvent() handles it before returning; a
            // posted one would have to be on the heap.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
        });
        sheet->show();
    } else if (!running && sheet) {
        sheet->hide();
        sheet->deleteLater();
        // Cleared at once although the widget is deleted later, so that a run starting in between
        // gets a sheet of its own.
        sheet = nullptr;
    }
}

void MainSplitView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Those do not load everything again.
    if (!event->spontaneous()) startLoading();
}

void MainSplitView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Makes the current run's number stale. Minimising is spontaneous and lets the loading go on.
    if (!event->spontaneous()) ++m_loadingRun;
}

// Starts the loads that can run side by side and then chains the steps that need an order.
// Organize is refreshed after the agents' reload and the scan, as it uses the results of both.
void MainSplitView::startLoading()
{
    const int run = ++m_loadingRun;
    // Wraps a step so that it checks the run's number when its turn comes. The first show makes
    // run 1 and a hide raises the counter to 2, so the waiting steps of run 1 end at once; the
    // next show is run 3. A step already under way is not stopped by this.
    const auto whileOnScreen = [this, run](AsyncSteps::Step step) -> AsyncSteps::Step {
        return [this, run, step] { return run == m_loadingRun ? step() : AsyncSteps::done(); };
    };
    AppModels& models = m_models;
    models.session().scanGlobalCaches();
    // The loads start while this list is built; the last step below only waits for their futures.
    const QList<QFuture<void>> loads { models.simulators().load(), models.overview().refresh(),
        models.docker().requestLoad(), models.aiModels().load(), models.android().load(),
        models.apps().load() };
    AsyncSteps::sequence(this,
        { [&models] { return models.agents().reload(); },
            whileOnScreen([&models] { return scanEnded(models.session()); }),
            whileOnScreen([&models] { return models.organize().refresh(); }),
            [this, loads] { return AsyncSteps::all(this, loads); } });
}

void MainSplitView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::color(Color::appBackground));
}

} // namespace mossgate
