/*
 * Drives the organize page as a user would, over a model that reads a fixture home folder, and
 * checks the outcome in the widgets, in the model and on disk. Tests set up the home first, open
 * the page, wait for the first load to end, then click widgets found by object name or call the
 * model directly. Moves, relinks and undos finish in the background, so tests wait with settle or
 * idle before judging a result. Folder choosers never open a dialog: queued answers stand in for
 * the user. Two tests hold the background work at a semaphore to look at the page halfway through.
 */
#include "app/organize/OrganizeTesting.h"

#include "organize/ConfirmOrganizeSheet.h"
#include "organize/OrganizeRow.h"
#include "organize/OrganizeView.h"
#include "organize/OrphanHistoryRow.h"
#include "widgets/LineLabel.h"
#include "widgets/TagCapsule.h"
#include "widgets/TintedButton.h"

#include "organize/OrganizeJournal.h"
#include "organize/ProjectMover.h"
#include "support/TreeDigest.h"
#include "support/WidgetTesting.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QToolButton>

#include <atomic>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

namespace {

// The page over the fixture home, its folder choosers answered by the test.
class OrganizePageTest : public OrganizeHome {
protected:
    // Opens the page with the fixture's own options; tests that swap in a relinker of their own
    // pass changed options to the overload below.
    void open() { open(options()); }

    // Sets the model first, since the view is built on a reference to it. Whatever the first load
    // is to find, such as repositories, links and running processes, has to be in place before
    // this call.
    void open(OrganizeModel::Options given)
    {
        model = makeModel(std::move(given));
        // Stands in for the folder dialog: it notes what the page asked for, then hands out the
        // oldest queued answer. An empty queue gives nullopt, which is how a test plays a
        // cancelled dialog.
        view = std::make_unique<OrganizeView>(*model, [this](QWidget*, const OrganizeFolderRequest& request) {
            requests.append(request);
            return answers.isEmpty() ? std::nullopt : std::optional(answers.takeFirst());
        });
        view->resize(900, 1100);
        // A child widget counts as visible only when its ancestors are shown too, so without this
        // the visibility checks, and the row lookups that rest on them, would all fail.
        view->show();
    }

    // Finds the row by its project's full path and passes over hidden rows, so a row that is still
    // a child of the page but no longer shown is not taken for a match.
    OrganizeRow* row(const QString& path) const
    {
        for (OrganizeRow* shown : view->findChildren<OrganizeRow*>())
            if (shown->entry().candidate.path == path && shown->isVisible()) return shown;
        return mossgate::test::present<OrganizeRow>(nullptr, "a row of " + path);
    }

    // Looks up by the folder the history lost, not by where the project may be now; hidden rows do
    // not count here either.
    OrphanHistoryRow* orphanRow(const QString& missing) const
    {
        for (OrphanHistoryRow* shown : view->findChildren<OrphanHistoryRow*>())
            if (shown->orphan().missingPath == missing && shown->isVisible()) return shown;
        return mossgate::test::present<OrphanHistoryRow>(nullptr, "an orphan row of " + missing);
    }

    QWidget* widget(const QString& name) const { return child<QWidget>(*view, name); }

    // Object names such as organizeTick repeat from row to row, so a lookup has to start at one
    // row or section instead of the whole page.
    template <typename T> T* in(QWidget* parent, const QString& name) const
    {
        return child<T>(*parent, name);
    }

    // Polls until a message box of that name is a child of the view, because some alerts come up
    // only after background work has ended. A box that is closed but not yet deleted would still
    // be found, so wait for it to go before asking for a second one of the same name.
    QMessageBox* alert(const QString& name) const
    {
        QMessageBox* box = nullptr;
        settle([&] { return (box = view->findChild<QMessageBox*>(name)) != nullptr; });
        return mossgate::test::present(box, name);
    }

    // A member of this class, while the model belongs to the base: members here are destroyed
    // first, so the view goes before the model it refers to.
    std::unique_ptr<OrganizeView> view;
    // What the page asked of the chooser, oldest first, including requests that were cancelled.
    QList<OrganizeFolderRequest> requests;
    // Answers still to be given, used up from the front; queue one before the click that opens the
    // chooser.
    QStringList answers;
};

TEST_F(OrganizePageTest, TheLoadingPageShowsOnlyTheHeaderAndTheLoadingCard)
{
    makeModel();
    // Cleared before the view is built, so the checks below meet the page in its loading state;
    // this test never waits for a load.
    model->inputs = nullptr;
    view = std::make_unique<OrganizeView>(*model);
    view->resize(900, 500);
    view->show();
    EXPECT_TRUE(widget("loadingCard")->isVisible());
    for (const char* hidden :
        { "orphanSection", "readySection", "attentionSection", "allOrganizedCard", "alreadyInCard" })
        EXPECT_FALSE(widget(hidden)->isVisible()) << hidden;
    // The label carries a number only when something is ticked, so with nothing loaded it is the
    // bare text.
    EXPECT_EQ(child<TintedButton>(*view, "moveProjectsButton")->text(), "Move Projects");
    EXPECT_FALSE(child<TintedButton>(*view, "moveProjectsButton")->isEnabled());
    EXPECT_FALSE(widget("undoLastRunButton")->isVisible());
    saveScreenshot(*view, "organize-loading");
}

TEST_F(OrganizePageTest, EverySectionWithItsRowsTagsAndTooltips)
{
    // The process has to be running before the page loads, or the first load would find the
    // project free to move.
    keepBusy(busy);
    open();
    // Both conditions count: the first load must be done and no refresh may still be under way,
    // since the lists could change under the checks.
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    EXPECT_FALSE(widget("loadingCard")->isVisible());
    for (const char* shown : { "orphanSection", "readySection", "attentionSection", "alreadyInCard" })
        EXPECT_TRUE(widget(shown)->isVisible()) << shown;
    EXPECT_FALSE(widget("allOrganizedCard")->isVisible());
    // The two are busy, held by a running process, and dots, which ~/.zshrc points into.
    EXPECT_EQ(in<LineLabel>(widget("attentionSection"), "sectionCount")->text(), "2");
    // Two, although three projects are ready: shop and site start ticked, renamed does not.
    EXPECT_EQ(child<TintedButton>(*view, "moveProjectsButton")->text(), "Move 2 Projects");
    EXPECT_EQ(child<QToolButton>(*view, "destinationButton")->text(), "~/Code");
    EXPECT_EQ(widget("layoutPicker")->toolTip(),
        "By agent: ~/Code/claude/app. By owner: the GitHub account. Flat: straight into the destination.");

    QCoreApplication::processEvents(); // the rows' layouts settle
    OrganizeRow* shopRow = row(shop);
    ASSERT_TRUE(shopRow);
    EXPECT_TRUE(in<QCheckBox>(shopRow, "organizeTick")->isChecked());
    EXPECT_EQ(in<LineLabel>(shopRow, "organizeName")->shownText(), "shop");
    EXPECT_EQ(in<LineLabel>(shopRow, "organizeSource")->shownText(), "~/work/shop");
    EXPECT_EQ(in<LineLabel>(shopRow, "organizeDestination")->text(), "~/Code/claude/shop");
    EXPECT_EQ(in<QWidget>(shopRow, "agentSymbol")->toolTip(), "Last worked on with Claude Code");
    // The menu shows the folder put between the destination and the project: claude in
    // ~/Code/claude/shop.
    EXPECT_EQ(in<QToolButton>(shopRow, "groupMenu")->text(), "claude");
    EXPECT_EQ(
        in<QToolButton>(shopRow, "groupMenu")->toolTip(), "The folder inside ~/Code this project goes to");
    // Asked of Qt directly because absence is the expected result: a project that can move carries
    // no status tag.
    EXPECT_FALSE(shopRow->findChild<TagCapsule*>("statusTag"));
    EXPECT_EQ(in<QWidget>(row(site), "agentSymbol")->toolTip(), "Last worked on with Codex");

    OrganizeRow* busyRow = row(busy);
    ASSERT_TRUE(busyRow);
    EXPECT_FALSE(in<QCheckBox>(busyRow, "organizeTick")->isEnabled());
    EXPECT_EQ(in<TagCapsule>(busyRow, "statusTag")->text(), "sleep is running inside");
    EXPECT_EQ(in<TagCapsule>(busyRow, "statusTag")->toolTip(), "Cannot move: sleep is running inside it.");
    EXPECT_EQ(in<TagCapsule>(row(dots), "statusTag")->text(), "~/.zshrc points into it");
    EXPECT_EQ(in<TagCapsule>(row(dots), "statusTag")->toolTip(),
        "Cannot move: ~/.zshrc points into it; moving it would break your terminal setup.");
    // Being blocked disables only the tick; the group the project would go to can still be chosen.
    EXPECT_TRUE(in<QToolButton>(busyRow, "groupMenu")->isEnabled());

    OrphanHistoryRow* notes = orphanRow(lostNotes);
    ASSERT_TRUE(notes);
    EXPECT_EQ(in<LineLabel>(notes, "missingPath")->shownText(), "~/notes");
    EXPECT_TRUE(in<LineLabel>(notes, "missingPath")->font().strikeOut());
    EXPECT_EQ(in<LineLabel>(notes, "sessionSummary")->text(), "1 Claude Code session");
    EXPECT_EQ(in<LineLabel>(notes, "orphanHint")->text(), "Probably now at ~/notes2");
    OrphanHistoryRow* widgetRow = orphanRow(lostWidget);
    ASSERT_TRUE(widgetRow);
    EXPECT_EQ(in<LineLabel>(widgetRow, "sessionSummary")->text(), "2 Codex threads");
    EXPECT_EQ(in<LineLabel>(widgetRow, "orphanHint")->text(),
        "No matching project found; choose where it lives now.");
    // Relinking in one click needs a likely new place. This history has none, so only the chooser
    // is offered, while notes has ~/notes2 as its hint.
    EXPECT_FALSE(widgetRow->findChild<QPushButton*>("relinkButton"));

    // The rows of the folded section do not exist until its header is first clicked.
    EXPECT_FALSE(view->findChild<QWidget*>("organizedRow"));
    child<QPushButton>(*view, "alreadyInHeader")->click();
    ASSERT_TRUE(view->findChild<QWidget*>("organizedRow"));
    QCoreApplication::processEvents();
    EXPECT_EQ(in<LineLabel>(widget("alreadyInHeader"), "sectionCount")->text(), "1");
    EXPECT_EQ(in<LineLabel>(widget("alreadyInHeader"), "alreadyInTitle")->shownText(), "Already in ~/Code");
    saveScreenshot(*view, "organize-sections");
    child<QPushButton>(*view, "alreadyInHeader")->click();
    QCoreApplication::processEvents();
    // Folding may delete the row or merely hide it; either passes.
    EXPECT_FALSE(
        view->findChild<QWidget*>("organizedRow") && view->findChild<QWidget*>("organizedRow")->isVisible());

    // Flat drops the group folder, so ~/Code/claude/shop becomes ~/Code/shop and the group menu
    // has nothing left to choose.
    child<QToolButton>(*view, "layout_flat")->click();
    EXPECT_EQ(model->layout(), OrganizeLayout::flat);
    EXPECT_FALSE(in<QToolButton>(row(shop), "groupMenu")->isVisible());
    EXPECT_EQ(in<LineLabel>(row(shop), "organizeDestination")->text(), "~/Code/shop");
}

// What needs attention is not in place: with only such projects left, nothing says every project already
// lives in the projects folder, and the sidebar counts them; once they are gone, everything is in place.
TEST_F(OrganizePageTest, WithOnlyProjectsNeedingAttentionLeftNothingSaysEveryProjectIsInPlace)
{
    keepBusy(busy);
    open();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    // These three are the ready projects; busy and dots stay behind as the blocked ones.
    for (const QString& path : { shop, site, renamed })
        QDir(path).removeRecursively();
    // Histories would outlive the deleted folders and be listed as orphans, so Claude Code's
    // folder and the Codex database go as well; the orphan section can then be expected to stay
    // hidden.
    QDir(home.filePath(".claude")).removeRecursively();
    QFile::remove(home.filePath(vellumtide::test::codexDatabase));
    model->refresh();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(widget("attentionSection")->isVisible());
    EXPECT_FALSE(widget("readySection")->isVisible());
    EXPECT_FALSE(widget("orphanSection")->isVisible());
    EXPECT_FALSE(widget("allOrganizedCard")->isVisible());
    EXPECT_EQ(model->sidebarSubtitle(), "2 need attention");

    // With the blocked projects gone too, what is left is the project already in ~/Code, which is
    // what the card below speaks of.
    for (const QString& path : { busy, dots })
        QDir(path).removeRecursively();
    model->refresh();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(widget("attentionSection")->isVisible());
    EXPECT_TRUE(widget("allOrganizedCard")->isVisible());
    EXPECT_EQ(in<LineLabel>(widget("allOrganizedCard"), "emptyCardLabel")->text(),
        "Every project in your home folder already lives in ~/Code.");
    EXPECT_EQ(model->sidebarSubtitle(), "Everything in place");
    saveScreenshot(*view, "organize-all-organized");
}

// The projects folder on another drive: no project can be moved there, so each one is listed as needing
// attention, and the page's line, the sidebar and the overview's figure say they are not in place.
TEST_F(OrganizePageTest, WithTheProjectsFolderOnAnotherDriveEveryProjectNeedsAttention)
{
    // On Linux /dev/shm is normally a memory-backed file system of its own, which gives a second
    // volume without mounting anything. The folder is removed when the test ends.
    QTemporaryDir otherDrive(QStringLiteral("/dev/shm/organize-XXXXXX"));
    // Where /dev/shm is missing or shares the home's volume there is no second drive to test with,
    // so the test is skipped, not failed.
    if (!otherDrive.isValid() || vellumtide::ProjectMover::sameVolume(home.path(), otherDrive.path()))
        GTEST_SKIP() << "needs a second file system at /dev/shm";
    open();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    // Code is not created on the other drive, so the status has to come out right for a
    // destination folder that does not exist yet.
    model->setDestinationRoot(otherDrive.path() + "/Code");
    ASSERT_TRUE(idle());

    ASSERT_NE(entry(shop), nullptr);
    EXPECT_TRUE(std::holds_alternative<OrganizeStatus::OtherDisk>(entry(shop)->status.value));
    const OrganizeModel::Counts counts = model->counts();
    EXPECT_EQ(counts.ready(), 0);
    // With nothing ready, the blocked list and the attention count must describe the same
    // projects.
    EXPECT_EQ(counts.needingAttention, model->blockedEntries().size());
    const QList<OrganizeEntry> blocked = model->blockedEntries();
    // Guards the comparison that follows, which would also hold if both sides were zero.
    EXPECT_GT(counts.scattered, 0);
    // The scattered figure is checked against a fresh count over the blocked entries, leaving out
    // those whose candidate has projectsFolder set.
    EXPECT_EQ(counts.scattered,
        std::count_if(blocked.cbegin(), blocked.cend(),
            [](const OrganizeEntry& entry) { return !entry.candidate.projectsFolder; }))
        << "the overview's figure";
    EXPECT_FALSE(widget("readySection")->isVisible());
    EXPECT_TRUE(widget("attentionSection")->isVisible());
    EXPECT_EQ(in<LineLabel>(widget("attentionSection"), "sectionCount")->text(),
        QString::number(counts.needingAttention));
    EXPECT_FALSE(widget("allOrganizedCard")->isVisible());
    // The two orphaned histories are still offered for relinking: that moves no folder, so the
    // other drive does not matter to them.
    EXPECT_EQ(model->sidebarSubtitle(),
        QStringLiteral("%1 need attention, 2 to relink").arg(counts.needingAttention));
    EXPECT_EQ(child<TintedButton>(*view, "moveProjectsButton")->text(), "Move Projects");
}

// ~/notes2 is ready but starts unticked: the history that lost ~/notes is to be relinked to it first.
TEST_F(OrganizePageTest, TheSidebarCountsWhatThePagesButtonMoves)
{
    keepBusy(busy);
    open();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    auto* move = child<TintedButton>(*view, "moveProjectsButton");
    // Looks the label up anew at each call, so it does not depend on the section keeping the same
    // label widget after a tick.
    const auto readyCount = [this] { return in<LineLabel>(widget("readySection"), "sectionCount")->text(); };
    EXPECT_EQ(move->text(), "Move 2 Projects");
    EXPECT_EQ(readyCount(), "2 of 3 ticked");
    // Ready projects are split into ticked and unticked: 2 to gather plus 1 unticked make the 3 of
    // the section's count.
    EXPECT_EQ(model->sidebarSubtitle(), "2 to gather, 1 unticked, 2 need attention, 2 to relink");

    in<QCheckBox>(row(renamed), "organizeTick")->click();
    EXPECT_EQ(move->text(), "Move 3 Projects");
    // With everything ticked the count shrinks to the plain number, and the sidebar drops its
    // unticked part.
    EXPECT_EQ(readyCount(), "3");
    EXPECT_EQ(model->sidebarSubtitle(), "3 to gather, 2 need attention, 2 to relink");
    // All three are ticked by now, so one click on each leaves none: the button loses its number
    // and the sidebar its "to gather" part.
    for (const QString& path : { shop, site, renamed })
        in<QCheckBox>(row(path), "organizeTick")->click();
    EXPECT_EQ(move->text(), "Move Projects");
    EXPECT_EQ(readyCount(), "0 of 3 ticked");
    EXPECT_EQ(model->sidebarSubtitle(), "3 unticked, 2 need attention, 2 to relink");
}

// A refresh (the scan's end, another page's removal) keeps what the user ticked and unticked: the Move
// button and the sidebar count only that, and a project new to the list alone takes its default.
TEST_F(OrganizePageTest, ARefreshKeepsTheUsersTicksAndGivesOnlyANewProjectItsDefault)
{
    keepBusy(busy);
    open();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    // The defaults the rest builds on. The two clicks below go against them in both directions:
    // shop is ticked and gets unticked, renamed is unticked and gets ticked.
    ASSERT_EQ(model->selectedSources(), QSet<QString>({ shop, site }));
    in<QCheckBox>(row(shop), "organizeTick")->click();
    in<QCheckBox>(row(renamed), "organizeTick")->click();

    // The scan ends with one more project, and with shop, which a scanned project's default would tick.
    const QString api = addRepository("src/api", "git@example.org:acme/api.git");
    scanned = { shop, api };
    const QFuture<void> refreshed = model->refreshAgain();
    // Waits on the future of this very refresh, so the checks cannot run against the list from
    // before it.
    ASSERT_TRUE(settle([&refreshed] { return refreshed.isFinished(); }));
    ASSERT_TRUE(entry(api));
    // Traced through: the default shop and site, less shop, plus renamed, gives site and renamed;
    // api is new and scanned, so it comes in ticked.
    EXPECT_EQ(model->selectedSources(), QSet<QString>({ site, renamed, api }));
    EXPECT_FALSE(in<QCheckBox>(row(shop), "organizeTick")->isChecked());
    EXPECT_TRUE(in<QCheckBox>(row(renamed), "organizeTick")->isChecked());
    EXPECT_EQ(child<TintedButton>(*view, "moveProjectsButton")->text(), "Move 3 Projects");
    EXPECT_EQ(model->sidebarSubtitle(), "3 to gather, 1 unticked, 2 need attention, 2 to relink");
}

TEST_F(OrganizePageTest, TheSheetListsTheMovesWithThePreviewAndMoveRunsThemWithTheirHistory)
{
    open();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    child<TintedButton>(*view, "moveProjectsButton")->click();
    // Looked up without waiting: the click itself creates the sheet as a child of the page.
    auto* sheet = view->findChild<ConfirmOrganizeSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(in<LineLabel>(sheet, "sheetTitle")->text(), "Move 2 projects?");
    EXPECT_EQ(sheet->confirmButton()->text(), "Move 2 Projects");
    EXPECT_EQ(sheet->findChildren<QWidget*>("plannedMoveRow").size(), 2);
    QStringList destinations;
    for (const auto* label : sheet->findChildren<LineLabel*>("plannedDestination"))
        destinations << label->text();
    EXPECT_EQ(destinations, QStringList({ "~/Code/claude/shop", "~/Code/codex/site" }));
    auto* summary = in<QLabel>(sheet, "historySummary");
    // Must be read before the next wait lets the event loop run, since the counts arrive from the
    // background and replace this text.
    EXPECT_EQ(summary->text(), ConfirmOrganizeSheet::countingText()) << "never \"none\" before it knows";
    ASSERT_TRUE(settle([summary] { return summary->text() != ConfirmOrganizeSheet::countingText(); }));
    EXPECT_EQ(summary->text(), "Claude Code: 1 history folder, Codex: 1 thread.");
    saveScreenshot(*sheet, "organize-confirm-sheet");

    // The sheet keeps the list it opened with, whatever the page ticks meanwhile.
    model->toggle(shop);
    // The page has just unticked shop, yet the sheet still holds both entries, and the moves
    // checked below are those two.
    EXPECT_EQ(sheet->entries().size(), 2);
    sheet->confirmButton()->click();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QFileInfo::exists(code() + "/claude/shop/README.md"));
    EXPECT_TRUE(QFileInfo::exists(code() + "/codex/site/README.md"));
    EXPECT_EQ(toast(), "Moved 2 projects. Claude Code history followed, 1 Codex thread followed.");
    // Read back from the journal on disk, not from the model: one run with one entry for each
    // moved project.
    EXPECT_EQ(OrganizeJournal::in(home.path()).load().runs.constFirst().moves.size(), 2);
    // The thread was started in a folder below the project, so only the front of its path changes:
    // site/web becomes codex/site/web under ~/Code.
    EXPECT_TRUE(codexRows().contains("t1|" + code() + "/codex/site/web"));

    auto* undo = child<QPushButton>(*view, "undoLastRunButton");
    ASSERT_TRUE(undo->isVisible());
    // The newest run is the last in the model's list, and its date is shown in local time.
    EXPECT_EQ(undo->toolTip(),
        "Reverses the run from " + model->runs().constLast().date.toLocalTime().toString("M/d/yy h:mm AP"));
    undo->click();
    // A guarded pointer, because the box is deleted once closed; it then turns null, which the
    // wait below relies on.
    QPointer<QMessageBox> asked = alert("undoConfirmAlert");
    ASSERT_TRUE(asked);
    // Cancel is the default, as on every sheet that moves projects: Return undoes nothing.
    EXPECT_EQ(asked->defaultButton(), child<QPushButton>(*asked, "undoCancelButton"));
    QTest::keyClick(asked, Qt::Key_Return);
    // The next click opens a box with the same object name, so the first must be gone or alert()
    // would find it again.
    ASSERT_TRUE(QTest::qWaitFor([&asked] { return !asked; }));
    // Lets background work finish first, so that an undo started by mistake would show in the
    // checks that follow.
    drainWork();
    EXPECT_FALSE(model->isRunning());
    EXPECT_EQ(model->runs().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(code() + "/claude/shop/README.md"));
    undo->click();
    QMessageBox* confirm = alert("undoConfirmAlert");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Undo the last organize run?");
    EXPECT_TRUE(confirm->informativeText().startsWith("2 changes from "));
    saveScreenshot(*confirm, "organize-undo-alert");
    child<QPushButton>(*confirm, "undoConfirmButton")->click();
    // An undone run leaves the list, so an empty list marks the undo as recorded; idle then waits
    // for the rest of the work.
    ASSERT_TRUE(settle([this] { return model->runs().isEmpty(); }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(toast(), "Undone: 2 projects are back where they were.");
    EXPECT_TRUE(QFileInfo::exists(shop + "/README.md"));
    EXPECT_TRUE(codexRows().contains("t1|" + site + "/web"));
}

TEST_F(OrganizePageTest, ARepositoryTheHomesLinksLeadIntoStartsUntickedIsNamedAndItsUndoMendsTheLinks)
{
    const QString dotfiles = addRepository("dotfiles", "git@example.org:me/dotfiles.git");
    home.writeFile("dotfiles/bashrc", "alias ll='ls -l'\n");
    home.writeFile("dotfiles/gitconfig", "[user]\n\tname = Me\n");
    home.writeFile("dotfiles/condarc", "channels: [defaults]\n");
    // One link is absolute and two are relative to the home folder; both kinds have to be
    // recognized as leading into the repository.
    home.makeSymlink(".bashrc", "dotfiles/bashrc");
    home.makeSymlink(".gitconfig", dotfiles + "/gitconfig");
    home.makeSymlink(".condarc", "dotfiles/condarc");
    scanned = { dotfiles };
    // Left out of both digests, the one taken now and the one after the undo, so changes in these
    // places do not count as differences.
    const QStringList skipped { home.supportFolder(), ".local/share/Trash", ".codex/" };
    // Taken once the fixture is complete and before the page opens: the undo at the end has to
    // bring the home back to exactly this state.
    const QMap<QString, QByteArray> before = vellumtide::test::treeDigest(home.path(), skipped);
    open();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    ASSERT_TRUE(entry(dotfiles));
    EXPECT_TRUE(entry(dotfiles)->status.isReady());
    EXPECT_FALSE(model->selectedSources().contains(dotfiles)) << "scanned, but the home's links lead into it";
    // The links are named in alphabetical order, not the order in which they were made: .condarc
    // comes before .gitconfig.
    const QString links = "~/.bashrc, ~/.condarc and ~/.gitconfig link into dotfiles: moving it leaves them "
                          "pointing nowhere until the move is undone.";
    OrganizeRow* shown = row(dotfiles);
    ASSERT_TRUE(shown);
    EXPECT_EQ(in<TagCapsule>(shown, "linkedTag")->toolTip(), links);

    // Loops over a copy of the set, because toggle changes the selection during the loop.
    // Afterwards nothing is ticked, so the run moves dotfiles alone.
    for (const QString& path : QSet<QString>(model->selectedSources()))
        model->toggle(path);
    model->toggle(dotfiles);
    child<TintedButton>(*view, "moveProjectsButton")->click();
    auto* sheet = view->findChild<ConfirmOrganizeSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(in<QLabel>(sheet, "brokenLinks")->text(), links);
    // The button stays disabled until the sheet's counts are in; a click before that would do
    // nothing.
    ASSERT_TRUE(settle([sheet] { return sheet->confirmButton()->isEnabled(); }));
    sheet->confirmButton()->click();
    ASSERT_TRUE(idle());
    // No agent's history belongs to this repository, so by agent it goes to the group other.
    EXPECT_TRUE(QFileInfo::exists(code() + "/other/dotfiles/bashrc"));
    EXPECT_FALSE(QFileInfo::exists(dotfiles));
    for (const char* link : { ".bashrc", ".gitconfig", ".condarc" }) {
        // isSymLink looks at the link itself while exists follows it, so a link that is there but
        // leads nowhere gives true here and false on the next line.
        EXPECT_TRUE(QFileInfo(home.filePath(link)).isSymLink()) << link;
        EXPECT_FALSE(QFileInfo::exists(home.filePath(link))) << link << " dangles after the move";
    }

    // Calls the model directly and so passes by the confirmation alert, which the test of the
    // sheet covers.
    model->undoLastRun();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(model->failures().isEmpty()) << model->failures().join('\n').toStdString();
    EXPECT_EQ(vellumtide::test::treeDigest(home.path(), skipped), before);
    for (const char* link : { ".bashrc", ".gitconfig", ".condarc" })
        EXPECT_TRUE(QFileInfo::exists(home.filePath(link))) << link << " leads into the repository again";
}

namespace {

// The real git in `folder`: its exit code and what it printed.
std::pair<int, QString> gitIn(const QString& folder, const QStringList& arguments)
{
    // Returns -1 and no output when git cannot be started or has not finished within 30 seconds;
    // otherwise git's own exit code.
    QProcess git;
    // With -C git works as if started in that folder, so the test's own working directory plays no
    // part.
    git.start(QStringLiteral("/usr/bin/git"), QStringList { "-C", folder } + arguments);
    if (!git.waitForFinished(30'000)) return { -1, {} };
    // Error output is appended to normal output, so a caller comparing the whole text also proves
    // that git printed no warning.
    return { git.exitCode(), QString::fromUtf8(git.readAllStandardOutput() + git.readAllStandardError()) };
}

} // namespace

// A repository with a linked worktree holding uncommitted work and a virtual environment: the sheet says
// git's links are mended and names the environment the move breaks; after the move git works in both and
// the moved project's row says to recreate the environment; after the undo git works in both again.
TEST_F(OrganizePageTest, ASheetNamesWorktreeRepairsAndBrokenEnvironmentsAndTheMovedRowSaysSo)
{
    const QString api = addRepository("src/api", "git@example.org:acme/api.git");
    const QString hotfix = home.filePath("src/api-hotfix");
    // Made by git itself, so that both sides hold real links: the worktree's .git file and the
    // main repository's record of the worktree each store a path to the other, and a move leaves
    // them stale.
    ASSERT_EQ(gitIn(api, { "worktree", "add", "-b", "hotfix", hotfix }).first, 0);
    home.writeFile("src/api-hotfix/fix.txt", "uncommitted\n");
    home.writeFile("src/api/.venv/pyvenv.cfg", "home = /usr/bin\n");
    // The script holds the environment's absolute path, which still names the old place once the
    // project has moved.
    home.writeFile("src/api/.venv/bin/activate", "VIRTUAL_ENV=\"" + (api + "/.venv").toUtf8() + "\"\n");
    scanned = { api, hotfix };
    open();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    model->setTrashEmptySourceFolders(false);
    for (const QString& path : QSet<QString>(model->selectedSources()))
        model->toggle(path);
    model->toggle(api);
    model->toggle(hotfix);
    child<TintedButton>(*view, "moveProjectsButton")->click();
    auto* sheet = view->findChild<ConfirmOrganizeSheet*>();
    ASSERT_TRUE(sheet);
    const QString mend = " goes back where it was.";
    // Both projects are in the run, so the text has a sentence for each, naming the other one by
    // its path before the move.
    EXPECT_EQ(in<QLabel>(sheet, "worktreeRepairs")->text(),
        "api shares its git repository with ~/src/api-hotfix: after the move git's own \"git worktree "
        "repair\" mends the links between them, and again on undo; where it can't, api"
            + mend
            + " api-hotfix shares its git repository with ~/src/api: after the move git's own \"git "
              "worktree repair\" mends the links between them, and again on undo; where it can't, "
              "api-hotfix"
            + mend);
    EXPECT_EQ(in<QLabel>(sheet, "brokenEnvironments")->text(),
        "The environment .venv of api holds absolute paths, so the move breaks it: recreate it after the "
        "move.");
    ASSERT_TRUE(settle([sheet] { return sheet->confirmButton()->isEnabled(); }));
    saveScreenshot(*sheet, "organize-confirm-sheet-worktree-environment");
    sheet->confirmButton()->click();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(model->failures().isEmpty()) << model->failures().join('\n').toStdString();
    const QString movedApi = code() + "/other/api";
    const QString movedHotfix = code() + "/other/api-hotfix";
    // Exit code 0 shows the worktree still finds its repository, and the single line of output
    // shows the new file is the only change.
    EXPECT_EQ(gitIn(movedHotfix, { "status", "--porcelain" }), std::make_pair(0, QString("?? fix.txt\n")));
    // The other direction: the main repository lists the worktree at its new place.
    EXPECT_TRUE(gitIn(movedApi, { "worktree", "list" }).second.contains(movedHotfix));

    QLabel* recreate = nullptr;
    // The label comes with the moved project's row, which may be rebuilt after the run has ended,
    // so it is polled for.
    ASSERT_TRUE(
        settle([&] { return (recreate = view->findChild<QLabel*>("recreateEnvironment")) != nullptr; }));
    EXPECT_EQ(recreate->text(),
        "Recreate the environment .venv: it was made for ~/src/api and stopped working with the move.");
    // The test never opened the "Already in" section, so a visible label proves that the notice
    // does not depend on unfolding it.
    EXPECT_TRUE(recreate->isVisible()) << "said on the row, whether the section is folded or not";
    saveScreenshot(*view, "organize-moved-row-recreate-environment");

    model->undoLastRun();
    ASSERT_TRUE(idle());
    EXPECT_TRUE(model->failures().isEmpty()) << model->failures().join('\n').toStdString();
    EXPECT_EQ(gitIn(hotfix, { "status", "--porcelain" }), std::make_pair(0, QString("?? fix.txt\n")));
    EXPECT_TRUE(gitIn(api, { "worktree", "list" }).second.contains(hotfix));
    // Absence can only be judged once the list is up to date; during a refresh the old row and its
    // label might still be there.
    ASSERT_TRUE(settle([this] { return !model->isRefreshing(); }));
    EXPECT_EQ(view->findChild<QLabel*>("recreateEnvironment"), nullptr);
}

TEST_F(OrganizePageTest, TheSheetsMoveButtonWaitsForTheCountsWhichLookForAgentsOnce)
{
    // The preview's look for agents at work waits until the test has looked at the sheet.
    auto gate = std::make_shared<QSemaphore>();
    // Atomic, because the look runs in the background while the test reads the count. It is
    // shared, like the gate, so a callback that outlives the test body still has both.
    auto looks = std::make_shared<std::atomic<int>>(0);
    // A failed ASSERT leaves the test at once; this still frees a look waiting at the gate, which
    // would otherwise block forever.
    const auto release = qScopeGuard([gate] { gate->release(100); });
    OrganizeModel::Options given = options();
    given.relinker = std::make_shared<const AgentRelinker>(
        AgentLocations(home.path()), [gate, looks](const QStringList&) -> std::optional<QString> {
            // Counted before the wait, so a count of 1 tells the test that the look has begun and
            // is held at the gate.
            ++*looks;
            gate->acquire();
            // No value means that no agent is at work, so the preview may go on.
            return std::nullopt;
        });
    open(std::move(given));
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    child<TintedButton>(*view, "moveProjectsButton")->click();
    auto* sheet = view->findChild<ConfirmOrganizeSheet*>();
    ASSERT_TRUE(sheet);
    auto* summary = in<QLabel>(sheet, "historySummary");
    // From here until the release the counts cannot arrive, so the state checked below holds
    // still.
    ASSERT_TRUE(settle([looks] { return looks->load() == 1; }));

    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    EXPECT_EQ(summary->text(), ConfirmOrganizeSheet::countingText());
    EXPECT_FALSE(model->isRunning());

    // Far more permits than one look needs, so a second look would pass and show up in the count
    // below instead of hanging.
    gate->release(100);
    ASSERT_TRUE(settle([sheet] { return sheet->confirmButton()->isEnabled(); }));
    EXPECT_EQ(summary->text(), "Claude Code: 1 history folder, Codex: 1 thread.");
    EXPECT_EQ(looks->load(), 1) << "two projects, one look for agents at work";
}

TEST_F(OrganizePageTest, ARunCountsItsProjectsAndMovesEachRowOutOfReadyAsItGoes)
{
    // The relink of the second project waits until the test has looked at the page.
    auto gate = std::make_shared<QSemaphore>();
    auto relinks = std::make_shared<std::atomic<int>>(0);
    // Frees the relink held at the gate should an ASSERT end the test early.
    const auto release = qScopeGuard([gate] { gate->release(100); });
    OrganizeModel::Options given = options();
    given.relinker = std::make_shared<const AgentRelinker>(
        AgentLocations(home.path()), [gate, relinks](const QStringList&) -> std::optional<QString> {
            // Only the second call waits: the first project is moved completely, and the run then
            // stops within the second.
            if (++*relinks == 2) gate->acquire();
            return std::nullopt;
        });
    open(std::move(given));
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    const QList<OrganizeEntry> ready = model->readyEntries();
    // Three give one project that is done, one under way and one still waiting.
    ASSERT_GE(ready.size(), 3);
    const qsizetype organizedBefore = model->organizedEntries().size();
    // Searches only below the ready section, since a moved project's path may still be shown
    // elsewhere on the page.
    const auto inReady = [this](const QString& path) {
        for (const OrganizeRow* shown : child<QWidget>(*view, "readySection")->findChildren<OrganizeRow*>())
            if (shown->entry().candidate.path == path && shown->isVisible()) return true;
        return false;
    };
    ASSERT_TRUE(inReady(ready[0].candidate.path));

    // Handed to the model directly, without the sheet, and with all ready entries, including
    // renamed, which starts unticked.
    model->organize(ready);
    auto* progress = child<LineLabel>(*view, "runProgressLabel");
    EXPECT_TRUE(progress->isVisible());
    // Read before the event loop runs again, so no project can have been counted yet.
    EXPECT_EQ(progress->text(), OrganizeView::progressText(0, ready.size()));
    ASSERT_TRUE(settle([&] { return progress->text() == OrganizeView::progressText(1, ready.size()); }));
    EXPECT_EQ(progress->text(), "Moving 1 of " + QString::number(ready.size()) + " projects…");
    EXPECT_TRUE(model->isRunning());
    EXPECT_FALSE(inReady(ready[0].candidate.path)) << "a moved project leaves Ready to move at once";
    EXPECT_TRUE(inReady(ready[1].candidate.path));
    const QList<OrganizeEntry> organized = model->organizedEntries();
    EXPECT_EQ(organized.size(), organizedBefore + 1);
    // The organized entry carries the new path; ready[0] is a copy from before the run, so it can
    // still tell where the project was headed.
    EXPECT_TRUE(std::any_of(organized.cbegin(), organized.cend(),
        [&](const OrganizeEntry& entry) { return entry.candidate.path == ready[0].destination(); }));

    // One permit is enough, as only the second relink ever asks for one.
    gate->release();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(progress->isVisible());
    // Only the start is compared; what follows it depends on the histories that came along.
    EXPECT_TRUE(toast().startsWith("Moved " + QString::number(ready.size()) + " projects."))
        << toast().toStdString();
}

TEST_F(OrganizePageTest, RelinkAndChooseJournalRelinkOnlyRuns)
{
    open();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    // The hint already names ~/notes2, so this needs no chooser and the history is simply pointed
    // there.
    in<QPushButton>(orphanRow(lostNotes), "relinkButton")->click();
    ASSERT_TRUE(settle([this] { return model->runs().size() == 1; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(toast(), "notes: Claude Code history followed, now at ~/notes2.");

    const QString widgetNow = home.makeDir("lab/widget-next");
    in<QPushButton>(orphanRow(lostWidget), "chooseButton")->click(); // cancelled: no answer
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.constFirst(),
        (OrganizeFolderRequest { code(), "Relink Here", "Where does widget live now?" }));
    EXPECT_EQ(model->runs().size(), 1) << "a cancelled chooser changes nothing";

    // Given with a detour and a trailing slash on purpose: lab/widget-next/../widget-next/ has to
    // be stored as lab/widget-next, as the toast and the thread's row below show.
    answers << widgetNow + "/../widget-next/";
    in<QPushButton>(orphanRow(lostWidget), "chooseButton")->click();
    ASSERT_TRUE(settle([this] { return model->runs().size() == 2; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(toast(), "widget: 2 Codex threads followed, now at ~/lab/widget-next.");
    EXPECT_EQ(codexRows().filter("t2|").constFirst(), "t2|" + widgetNow);
    const auto journal = OrganizeJournal::in(home.path()).load().runs;
    // Two relinks make two runs, oldest first; the cancelled chooser left none.
    ASSERT_EQ(journal.size(), 2);
    // Marks a run that changed only the history, where no folder was moved.
    EXPECT_FALSE(journal.constLast().moves.constFirst().movedFolder);
    EXPECT_FALSE(widget("orphanSection")->isVisible());
}

TEST_F(OrganizePageTest, TheChoosersSetTheDestinationAndAddFolders)
{
    open();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    // Ends in "/./", which must be gone from the stored destination. The test does not create the
    // folder, so one that does not exist is accepted.
    answers << home.filePath("Projects/./");
    child<QToolButton>(*view, "destinationButton")->click();
    EXPECT_EQ(requests.constLast(),
        (OrganizeFolderRequest {
            code(), "Use Folder", "Choose the folder your projects should be gathered in" }));
    EXPECT_EQ(model->destinationRoot(), home.filePath("Projects"));
    EXPECT_EQ(child<QToolButton>(*view, "destinationButton")->text(), "~/Projects");

    // The home folder is a valid folder but not a project that could move, so the answer must lead
    // to an alert.
    answers << home.path();
    child<QPushButton>(*view, "addFolderButton")->click();
    EXPECT_EQ(requests.constLast(),
        (OrganizeFolderRequest { home.path(), "Add", "Choose a project folder to gather" }));
    QMessageBox* refused = alert("addFolderAlert");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->informativeText(),
        "Your home folder itself cannot be moved. Choose a project folder inside it.");
    refused->reject();
}

TEST_F(OrganizePageTest, FailuresComeUpInOneAlertThatClearsThemWhenClosed)
{
    open();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isRefreshing(); }));
    // Taken while shop still counts as ready. The folder made next blocks its destination only
    // after that, so the clash has to be found by the run itself.
    const QList<OrganizeEntry> selected = model->selectedEntries();
    home.makeDir("Code/claude/shop");
    model->organize(selected);
    ASSERT_TRUE(idle());
    QMessageBox* failures = alert("organizeFailuresAlert");
    ASSERT_TRUE(failures);
    EXPECT_EQ(failures->text(), "Some projects need a look");
    // Site was in the same run and adds no line, so one project's failure is not reported for the
    // others.
    EXPECT_EQ(failures->informativeText(), "~/work/shop: " + code() + "/claude/shop already exists.");
    saveScreenshot(*failures, "organize-failures-alert");
    failures->reject();
    // Checked without waiting: closing the alert clears the list at once, so the same failures are
    // not shown again.
    EXPECT_TRUE(model->failures().isEmpty());
}

} // namespace
