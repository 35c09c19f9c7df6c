/*
 * Checks the detail page of one project against a scan session driven by made-up events. The page
 * tests feed projects, git states, items and sizes through startScan, then build the page with
 * page() and read its rows, git line, cards and menus. Some go on to send more events, click a
 * checkbox or change the session directly, and expect the open page to follow. The ItemRow tests
 * at the end call static functions for paths, symbols and badges and need no session.
 */
#include "app/cleanup/CleanupViewTesting.h"

#include "agents/AgentsCard.h"
#include "agents/UnsyncedWorkCard.h"
#include "archive/ArchiveMenu.h"
#include "cleanup/GitLine.h"
#include "cleanup/ProjectDetailView.h"
#include "cleanup/TrashActionCluster.h"
#include "organize/MoveProjectMenu.h"
#include "widgets/LineLabel.h"

#include "base/RelativeTime.h"
#include "support/TestNames.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {

// The scanned folder in the page tests. Row paths are shown relative to it, so an item of the
// project at kDetailRoot + "/app" reads "app/dist".
const QString kDetailRoot = QStringLiteral("/work/projects");

// Adds a page builder and three readers to the cleanup fixture. The readers turn widgets into
// string lists, so one comparison covers the text, the count and the order together.
class ProjectDetailViewTest : public CleanupViewTest {
protected:
    // The page comes back hidden and owned by the test. A child of a hidden window reports
    // isVisible() as false, so a test that asks about visibility must call show() first. The page
    // refers to models of the fixture, and as a local of the test body it is gone before they are.
    std::unique_ptr<ProjectDetailView> page(const Project& project)
    {
        auto view = std::make_unique<ProjectDetailView>(session, agents, organize, destinations, project);
        view->resize(900, 700);
        return view;
    }

    static QStringList names(const QList<ItemRow*>& rows)
    {
        QStringList names;
        for (const ItemRow* row : rows)
            names.append(row->item().name);
        return names;
    }
    // Reads the size as the row displays it, so an unmeasured item is told apart from one measured
    // at 0 bytes.
    static QStringList sizes(const QList<ItemRow*>& rows)
    {
        QStringList sizes;
        for (const ItemRow* row : rows)
            sizes.append(row->sizeText());
        return sizes;
    }
    static QStringList entryTexts(const GitLine& line)
    {
        QStringList texts;
        for (const QWidget* entry : line.entries())
            texts.append(GitLine::entryText(entry));
        return texts;
    }
};

} // namespace

TEST_F(ProjectDetailViewTest, ItemsFollowTheirSizesLargestFirstWithRowsKeptInPlace)
{
    const Project app = makeProject(kDetailRoot + "/app");
    const CleanableItem modules = makeItem(app, "node_modules");
    const CleanableItem tmp = makeItem(app, "tmp", CleanConfidence::caution);
    const CleanableItem dist = makeItem(app, "dist");
    const CleanableItem cache = makeItem(app, ".cache", CleanConfidence::ignoredButUnknown);
    // No sizes are sent yet, so the first listing can only follow the order of ItemsClassified.
    startScan(kDetailRoot,
        { Events::ProjectDiscovered { app },
            Events::GitStatusUpdated { app.id, detailsWith(GitStatus::fullySynced()) },
            Events::ItemsClassified { app.id, { modules, tmp, dist, cache } } });
    auto view = page(app);
    view->show();

    const QList<ItemRow*> before = view->itemRows();
    EXPECT_EQ(names(before), (QStringList { "node_modules", "tmp", "dist", ".cache" }));
    // U+2026 is the ellipsis a row shows until a SizeUpdated event arrives for its item; all four
    // rows start with it.
    EXPECT_EQ(sizes(before), QStringList(4, QString(QChar(0x2026))));
    EXPECT_FALSE(child<QWidget>(*view, "emptyCard")->isVisible());

    // Covers a tie, a zero and a missing size at once: dist and .cache get 5,000, node_modules
    // gets 0 and tmp gets nothing. dist was classified third and .cache fourth, so the tie leaves
    // dist first, and tmp ends up below the measured zero.
    send({ Events::SizeUpdated { dist.id, 5'000 }, Events::SizeUpdated { modules.id, 0 },
        Events::SizeUpdated { cache.id, 5'000 } });
    const QList<ItemRow*> after = view->itemRows();
    EXPECT_EQ(names(after), (QStringList { "dist", ".cache", "node_modules", "tmp" }))
        << "equal sizes keep the classification order; unmeasured after 0 bytes";
    EXPECT_EQ(sizes(after), (QStringList { "5 KB", "5 KB", "0 bytes", QString(QChar(0x2026)) }));
    // Compares widget pointers, not names, because a rebuilt list would show the same texts.
    for (ItemRow* row : after)
        EXPECT_TRUE(before.contains(row)) << "rows are moved, not made again";
    EXPECT_EQ(after.at(0)->pathText(), "app/dist");
}

TEST_F(ProjectDetailViewTest, CheckboxesShowAndChangeTheSelection)
{
    const Project app = makeProject(kDetailRoot + "/app");
    const CleanableItem modules = makeItem(app, "node_modules");
    const CleanableItem tmp = makeItem(app, "tmp", CleanConfidence::caution);
    const CleanableItem target = makeItem(app, "target");
    // The sizes fix the row order the indexes below rely on: node_modules with 2,000,000 is row 0,
    // target with 1,500,000 is row 1, and the unmeasured tmp is row 2, although it was classified
    // second.
    startScan(kDetailRoot,
        { Events::ProjectDiscovered { app },
            Events::GitStatusUpdated { app.id, detailsWith(GitStatus::noRemote()) },
            Events::ItemsClassified { app.id, { modules, tmp, target } },
            Events::SizeUpdated { modules.id, 2'000'000 }, Events::SizeUpdated { target.id, 1'500'000 } });
    auto view = page(app);
    view->show();
    auto* button = child<QPushButton>(*view->trashCluster(), "moveToTrashButton");

    QList<ItemRow*> rows = view->itemRows();
    // Stops the test here on a wrong count, since the lines below index the rows directly.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ((QList<bool> { rows[0]->isTicked(), rows[1]->isTicked(), rows[2]->isTicked() }),
        (QList<bool> { true, true, false }))
        << "safe items pre-selected, the caution item not";
    EXPECT_EQ(button->text(), "Move 2 items to Trash");

    // click() acts as the user would and emits clicked(), which setChecked() does not. The change
    // has to reach the session's selection as well as the row and the button.
    rows[0]->findChild<QCheckBox*>("rowCheckBox")->click();
    EXPECT_FALSE(session.selectedItemIDs().contains(modules.id));
    EXPECT_FALSE(rows[0]->isTicked());
    EXPECT_EQ(button->text(), "Move 1 item to Trash");
    // Only target is still selected, and its 1,500,000 bytes read as 1.5 MB because the units are
    // decimal.
    EXPECT_EQ(child<LineLabel>(*view->trashCluster(), "selectedBytesLabel")->text(), "1.5 MB");

    // A caution item is not barred from selection; it merely starts unticked and can be added by
    // hand.
    rows[2]->findChild<QCheckBox*>("rowCheckBox")->click();
    EXPECT_TRUE(session.selectedItemIDs().contains(tmp.id));

    // target is selected at this point, so the toggle takes it out. The call goes past the
    // checkbox, which shows that rows listen to the session and not just to their own clicks.
    session.toggleItem(target);
    EXPECT_FALSE(rows[1]->isTicked()) << "a change made elsewhere shows on the row";
}

TEST_F(ProjectDetailViewTest, UncommittedChangesShowTheCardAndPreselectNothing)
{
    const Project app = makeProject(kDetailRoot + "/app");
    const CleanableItem modules = makeItem(app, "node_modules");
    // Three dirty files, a remote in SSH form and a commit two hours old, so that the git line has
    // a value for each of its four entries below.
    GitDetails details = detailsWith(GitStatus::dirty(3), "git@github.com:team/app.git",
        QDateTime::currentDateTimeUtc().addSecs(-2 * 3600));
    details.branch = "feature";
    startScan(kDetailRoot,
        { Events::ProjectDiscovered { app }, Events::GitStatusUpdated { app.id, details },
            Events::ItemsClassified { app.id, { modules } } });
    auto view = page(app);

    ASSERT_EQ(view->itemRows().size(), 1);
    // The same kind of item starts ticked in the checkbox test, so it is the uncommitted changes
    // that hold back the pre-selection here.
    EXPECT_FALSE(view->itemRows().first()->isTicked());
    ASSERT_NE(view->unsyncedCard(), nullptr);
    EXPECT_EQ(child<LineLabel>(*view->unsyncedCard(), "unsyncedHeadline")->text(),
        "3 uncommitted changes. Nothing was pre-selected.");

    const QStringList texts = entryTexts(*view->gitLine());
    // The entries run status, branch, remote, last commit. The count is asserted first because
    // at() must not be given an index past the end.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts.mid(0, 3), (QStringList { "3 uncommitted changes", "feature", "team/app" }));
    EXPECT_EQ(texts.at(3), "last commit 2 hr. ago");
    // The entry shortens the remote to "team/app", and the full address stays reachable in the
    // tooltip.
    EXPECT_EQ(view->gitLine()->entries().at(2)->toolTip(), "git@github.com:team/app.git");
    EXPECT_EQ(child<LineLabel>(*view->gitLine()->entries().at(0), QString())->color(), Color::warning);
}

// Tab goes down the page as it reads: the header's buttons, then the card of unsynced work and its Push,
// then the agents card (New Session, a session's Continue), though the card is made after it.
TEST_F(ProjectDetailViewTest, TabReachesPushBeforeTheAgentsCard)
{
    const Project app = makeProject(kDetailRoot + "/app");
    // One uncommitted change is enough to bring up the card of unsynced work, which holds the
    // button looked for below.
    startScan(kDetailRoot,
        { Events::ProjectDiscovered { app },
            Events::GitStatusUpdated {
                app.id, detailsWith(GitStatus::dirty(1), "git@github.com:team/app.git") } });
    auto view = page(app);
    // The walk below keeps only visible widgets, so on a hidden page it would collect no stops at
    // all.
    view->show();
    ASSERT_NE(view->unsyncedCard(), nullptr);
    QWidget* push = child<QWidget>(*view->unsyncedCard(), "unsyncedActions")->findChild<QToolButton*>();
    ASSERT_NE(push, nullptr);

    QList<QWidget*> stops;
    // The focus chain is a ring through the window's widgets, so the walk ends when it comes back
    // to the page itself. The chain also holds widgets that Tab passes over, hence the test for
    // the TabFocus bit and for visibility.
    for (QWidget* next = view->nextInFocusChain(); next != view.get(); next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isVisible()) stops.append(next);
    // indexOf gives -1 for a button that Tab cannot reach. Without the assertion below, every
    // agents stop would then count as coming after it.
    const qsizetype pushAt = stops.indexOf(push);
    ASSERT_GE(pushAt, 0);
    const QWidget* header = child<QWidget>(*view, "projectHeaderCard");
    const AgentsCard* agents = view->findChild<AgentsCard*>();
    qsizetype headerStops = 0;
    qsizetype agentStops = 0;
    for (qsizetype at = 0; at < stops.size(); ++at) {
        if (header->isAncestorOf(stops[at])) {
            ++headerStops;
            EXPECT_LT(at, pushAt) << qPrintable(stops[at]->objectName())
                                  << " of the header comes before Push";
        }
        if (agents->isAncestorOf(stops[at])) {
            ++agentStops;
            EXPECT_GT(at, pushAt) << qPrintable(stops[at]->objectName()) << " of the agents card comes after";
        }
    }
    // The comparisons in the loop run only for stops that were found. These two counts keep the
    // test from passing when the header or the agents card has no stops.
    EXPECT_GT(headerStops, 0);
    EXPECT_GT(agentStops, 0);
}

TEST_F(ProjectDetailViewTest, RepositoryGitCouldNotReadSaysSoAndWhyNothingIsPreselected)
{
    const Project app = makeProject(kDetailRoot + "/app");
    const CleanableItem modules = makeItem(app, "node_modules");
    // dirty(0) stands for a state git could not read, not for a clean repository. The page must
    // therefore not say "0 uncommitted changes", and it treats the project as carefully as one
    // with real changes.
    startScan(kDetailRoot,
        { Events::ProjectDiscovered { app },
            Events::GitStatusUpdated { app.id, detailsWith(GitStatus::dirty(0)) },
            Events::ItemsClassified { app.id, { modules } } });
    auto view = page(app);

    // value(0) yields an empty string on an empty list, so a missing entry fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(entryTexts(*view->gitLine()).value(0), "git state unknown");
    ASSERT_NE(view->unsyncedCard(), nullptr);
    EXPECT_EQ(child<LineLabel>(*view->unsyncedCard(), "unsyncedHeadline")->text(),
        "Git could not read this repository's state. Nothing was pre-selected.");
    EXPECT_FALSE(view->itemRows().first()->isTicked());
}

// One row of the table below: a status, the text and colour expected in the git line, and whether
// the card of unsynced work appears. The label also provides the test's name, so it has to differ
// between rows.
struct StatusCase {
    GitStatus status;
    QString label;
    Color color;
    bool showsUnsyncedCard;
};

// Joins the page fixture with the table parameter, so each status runs as a separate test with a
// fresh fixture.
class GitStatusOnThePage : public ProjectDetailViewTest, public testing::WithParamInterface<StatusCase> { };

TEST_P(GitStatusOnThePage, ShowsTheStatusInItsColourAndTheCardOnlyForUnsyncedWork)
{
    const StatusCase& c = GetParam();
    const Project app = makeProject(kDetailRoot + "/app");
    startScan(kDetailRoot,
        { Events::ProjectDiscovered { app }, Events::GitStatusUpdated { app.id, detailsWith(c.status) } });
    auto view = page(app);

    // value(0) gives a null pointer when the line has no entries, which the assertion catches
    // before the pointer is used.
    const QWidget* status = view->gitLine()->entries().value(0);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->objectName(), "gitStatusEntry");
    EXPECT_EQ(GitLine::entryText(status), c.label);
    EXPECT_EQ(status->findChild<LineLabel*>()->color(), c.color);
    // The card is absent, not just hidden, when there is nothing unsynced, so the pointer itself
    // is compared.
    EXPECT_EQ(view->unsyncedCard() != nullptr, c.showsUnsyncedCard);
    EXPECT_NE(view->findChild<AgentsCard*>(), nullptr);
}

// The card does not go with the warning colour: a missing upstream and an unpushed commit show it
// in calmer colours. A repository with no remote at all gets no card, while one with a remote but
// no upstream branch does.
INSTANTIATE_TEST_SUITE_P(Table, GitStatusOnThePage,
    testing::Values(StatusCase { GitStatus::notARepo(), "not a git repo", Color::textSecondary, false },
        StatusCase { GitStatus::fullySynced(), "fully synced", Color::success, false },
        StatusCase { GitStatus::noRemote(), "no remote", Color::textSecondary, false },
        StatusCase { GitStatus::noUpstream(), "no upstream branch", Color::textSecondary, true },
        StatusCase { GitStatus::upstreamGone(), "upstream gone", Color::warning, true },
        StatusCase { GitStatus::aheadOfRemote(1), "1 unpushed commit", Color::neutral, true },
        StatusCase { GitStatus::dirty(1), "1 uncommitted change", Color::warning, true }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.label); });

TEST_F(ProjectDetailViewTest, ProjectWithoutItemsOrGitStateShowsTheEmptyBox)
{
    const Project app = makeProject(kDetailRoot + "/app");
    // Only the discovery is sent, so neither a git state nor a classification has reached the
    // page.
    startScan(kDetailRoot, { Events::ProjectDiscovered { app } });
    auto view = page(app);
    view->show();

    EXPECT_TRUE(view->itemRows().isEmpty());
    EXPECT_TRUE(child<QWidget>(*view, "emptyCard")->isVisible());
    EXPECT_FALSE(child<QWidget>(*view, "itemList")->isVisible());
    EXPECT_EQ(child<LineLabel>(*view, "emptyCardLabel")->text(), "Nothing cleanable found in this project.");
    // The git line exists even without a state and is merely hidden, whereas the unsynced card is
    // not made at all. Code that uses unsyncedCard() has to expect null.
    EXPECT_FALSE(view->gitLine()->isVisible());
    EXPECT_EQ(view->unsyncedCard(), nullptr);
    EXPECT_TRUE(child<AgentsCard>(*view, "AgentsCard")->isVisible());
    EXPECT_EQ(child<LineLabel>(*view, "projectNameLabel")->text(), "app");
    EXPECT_EQ(child<LineLabel>(*view, "projectPathLabel")->text(), kDetailRoot + "/app");

    // The first item arrives while the page is open, and the empty box has to give way to the list
    // without a new page.
    send({ Events::ItemsClassified { app.id, { makeItem(app, "build") } } });
    EXPECT_FALSE(child<QWidget>(*view, "emptyCard")->isVisible());
    EXPECT_EQ(view->itemRows().size(), 1);
}

TEST_F(ProjectDetailViewTest, NestedProjectHasNoMoveOrArchiveMenu)
{
    const Project outer = makeProject(kDetailRoot + "/outer");
    // The second argument is the id of the enclosing project, and it is what makes this one
    // nested.
    const Project inner = makeProject(kDetailRoot + "/outer/inner", outer.id);
    startScan(kDetailRoot, { Events::ProjectDiscovered { outer }, Events::ProjectDiscovered { inner } });

    auto nested = page(inner);
    EXPECT_EQ(nested->moveMenu(), nullptr);
    EXPECT_EQ(nested->archiveMenu(), nullptr);
    // Searches the widget tree as well, so a menu that was made but not returned by moveMenu()
    // would also be noticed.
    EXPECT_EQ(nested->findChild<MoveProjectMenu*>(), nullptr);

    auto topLevel = page(outer);
    ASSERT_NE(topLevel->moveMenu(), nullptr);
    ASSERT_NE(topLevel->archiveMenu(), nullptr);
    EXPECT_EQ(topLevel->moveMenu()->button()->text(), "Move");
    EXPECT_EQ(topLevel->archiveMenu()->button()->text(), "Archive");
    EXPECT_EQ(topLevel->archiveMenu()->toolTip(),
        "Copy this project to another drive, verify the copy, then move the original to the Trash");
}

TEST_F(ProjectDetailViewTest, ArchiveMenuIsDisabledWhileAnyArchiveRuns)
{
    const Project one = makeProject(kDetailRoot + "/one");
    const Project two = makeProject(kDetailRoot + "/two");
    startScan(kDetailRoot, { Events::ProjectDiscovered { one }, Events::ProjectDiscovered { two } });
    auto view = page(one);
    EXPECT_TRUE(view->archiveMenu()->isEnabled());

    // The archive runs for the other project, yet the menu on this page must be disabled, because
    // the session's archive progress counts and not whose archive it is.
    session.trackArchive(
        two, archives.stream(two.url, "/Volumes/Backup"), ArchiveLocations::Folder { "/Volumes/Backup/two" });
    ASSERT_TRUE(session.archiveProgress());
    EXPECT_FALSE(view->archiveMenu()->isEnabled());

    session.cancelArchive();
    // Waits for the session to drop its progress after the cancel. The last check means something
    // only once that has happened, so a timeout ends the test here.
    ASSERT_TRUE(settle([this] { return !session.archiveProgress(); }));
    EXPECT_TRUE(view->archiveMenu()->isEnabled());
}

TEST_F(ProjectDetailViewTest, OtherClonesOfTheRemoteGiveOneDuplicateNote)
{
    // The same repository in HTTPS form; copy uses the SSH form of it. Both must be recognised as
    // one remote for copy to be listed as a duplicate.
    const QString remote = "https://github.com/team/app.git";
    const Project app = makeProject(kDetailRoot + "/app", std::nullopt, kDetailRoot + "/app");
    const Project copy = makeProject(kDetailRoot + "/copy", std::nullopt, kDetailRoot + "/copy");
    const Project old = makeProject(kDetailRoot + "/old", std::nullopt, kDetailRoot + "/old");
    startScan(kDetailRoot,
        { Events::ProjectDiscovered { app }, Events::ProjectDiscovered { copy },
            Events::ProjectDiscovered { old },
            Events::GitStatusUpdated { app.id, detailsWith(GitStatus::fullySynced(), remote) },
            Events::GitStatusUpdated {
                copy.id, detailsWith(GitStatus::fullySynced(), "git@github.com:team/app.git") },
            Events::GitStatusUpdated { old.id, detailsWith(GitStatus::fullySynced(), remote) } });
    auto view = page(app);

    const QList<QWidget*> entries = view->gitLine()->entries();
    // Two other clones still add a single entry, and their paths go into its tooltip, one to a
    // line. The page's own project is left out of that list.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(GitLine::entryText(entries.at(2)), "duplicate clone");
    EXPECT_EQ(entries.at(2)->toolTip(),
        "Same remote also cloned at:\n" + kDetailRoot + "/copy\n" + kDetailRoot + "/old");
}

TEST(ItemRowPaths, TheNoteFollowsThePath)
{
    vellumtide::CleanableItem item;
    item.url = QStringLiteral("/work/projects/app/node_modules");
    const std::optional<QString> root = QStringLiteral("/work/projects");
    // With no note the subtitle is the bare path, without a trailing separator.
    EXPECT_EQ(ItemRow::subtitle(item, root), "app/node_modules");
    item.note = QStringLiteral("git tracks 61 files in it");
    EXPECT_EQ(ItemRow::subtitle(item, root), "app/node_modules · git tracks 61 files in it");
}

// Covers the edges of the prefix test. A trailing slash on the item or on the root makes no
// difference, and without a root the path stays whole. "/work/projects-old" begins with the same
// letters as the root but is another folder, so a match has to end at a path separator.
TEST(ItemRowPaths, AreShortenedOnlyInsideTheScannedFolder)
{
    const std::optional<QString> root = QStringLiteral("/work/projects");
    EXPECT_EQ(ItemRow::shortenedPath("/work/projects/app/node_modules", root), "app/node_modules");
    EXPECT_EQ(ItemRow::shortenedPath("/work/projects/app/node_modules/", root), "app/node_modules");
    EXPECT_EQ(ItemRow::shortenedPath("/work/projects-old/app/dist", root), "/work/projects-old/app/dist");
    EXPECT_EQ(ItemRow::shortenedPath("/work/projects/app/dist", std::nullopt), "/work/projects/app/dist");
    EXPECT_EQ(
        ItemRow::shortenedPath("/work/projects/app/dist", QStringLiteral("/work/projects/")), "app/dist");
}

// Pins the fixed tables for the artifact kinds and confidences listed here. An ignored but
// unverified item takes the secondary text colour, so only caution carries the warning colour.
TEST(ItemRowTables, KindSymbolsAndBadges)
{
    EXPECT_EQ(ItemRow::kindSymbol(ArtifactKind::dependencies), "shippingbox.fill");
    EXPECT_EQ(ItemRow::kindSymbol(ArtifactKind::buildOutput), "hammer.fill");
    EXPECT_EQ(ItemRow::kindSymbol(ArtifactKind::cache), "archivebox.fill");
    EXPECT_EQ(ItemRow::kindSymbol(ArtifactKind::virtualEnv), "terminal.fill");
    EXPECT_EQ(ItemRow::kindSymbol(ArtifactKind::wholeProject), "externaldrive.fill.badge.checkmark");
    EXPECT_EQ(ItemRow::kindSymbol(ArtifactKind::unknown), "questionmark.folder.fill");
    EXPECT_EQ(ItemRow::badgeText(CleanConfidence::safe), "safe");
    EXPECT_EQ(ItemRow::badgeText(CleanConfidence::caution), "caution");
    EXPECT_EQ(ItemRow::badgeText(CleanConfidence::ignoredButUnknown), "ignored, unverified");
    EXPECT_EQ(ItemRow::badgeText(CleanConfidence::reclonable), "re-clonable");
    EXPECT_EQ(ItemRow::badgeColor(CleanConfidence::safe), Color::success);
    EXPECT_EQ(ItemRow::badgeColor(CleanConfidence::caution), Color::warning);
    EXPECT_EQ(ItemRow::badgeColor(CleanConfidence::ignoredButUnknown), Color::textSecondary);
    EXPECT_EQ(ItemRow::badgeColor(CleanConfidence::reclonable), Color::accent);
}
