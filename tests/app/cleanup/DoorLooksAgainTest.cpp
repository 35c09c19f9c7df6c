// Between the scan and the removal a window may stay open for hours: what changed in a pre-ticked item
// meanwhile, or a program at work in it, keeps it where it is and is named; what grew counts as it went.

#include "app/cleanup/RepoScanFixture.h"

#include "cleanup/ConfirmTrashSheet.h"
#include "cleanup/ItemRow.h"
#include "shell/ProjectRow.h"

#include "base/ByteCountFormatter.h"

#include "support/AllocatedBytes.h"
#include "support/GitRepoBuilder.h"
#include "support/HoldingProcess.h"
#include "support/NpmRecord.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

namespace {

// A fully synced repository whose ignored dist/ (a bundler's) and node_modules/ the scan pre-ticks.
class DoorLooksAgainTest : public RepoScanFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        repo.write(".gitignore", "node_modules/\ndist/\n")
            .write("package.json", "{ \"scripts\": { \"build\": \"vite build\" } }\n")
            .commit();
        repo.addBareRemote();
        repo.push();
        repo.write("node_modules/left-pad/lib/deep/index.js", QByteArray(90'000, 'l'));
        repo.write("node_modules/.package-lock.json", vellumtide::test::hiddenLockfile({ "left-pad" }));
        repo.write("dist/assets/deep/bundle.js", QByteArray(40'000, 'd'));
        scanRepo();
        ASSERT_EQ(session.selectedItems(TrashScope::everything()).size(), 2) << "both pre-ticked";
    }

    void trashTicked()
    {
        toasts.setCurrent(std::nullopt);
        session.trash(TrashScope::everything());
        ASSERT_TRUE(ended([this] { return !session.isTrashing(); }));
    }

    QStringList trashed() const
    {
        return QDir(home.dataHome() + "/Trash/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(DoorLooksAgainTest, ARepositoryClonedInKeepsItsItemAndWhatGrewCountsAsItWent)
{
    vellumtide::test::GitRepoBuilder hotfix = repo.nested("dist/hotfix");
    hotfix.write("README.md", "# hotfix\n").commit();
    hotfix.write("README.md", "# hotfix, edited\n");
    // npm installed another package since the scan, and named it in its record.
    repo.write("node_modules/late/chunk.js", QByteArray(700'000, 'c'));
    repo.write("node_modules/.package-lock.json", vellumtide::test::hiddenLockfile({ "left-pad", "late" }));
    const qint64 grown = vellumtide::test::allocatedBytes(at("node_modules"));

    trashTicked();

    EXPECT_EQ(trashed(), QStringList { "node_modules" });
    ASSERT_EQ(session.trashFailures().size(), 1);
    EXPECT_EQ(session.trashFailures().first().message,
        "Not moved: it changed since the scan: holds a repository of its own at hotfix");
    EXPECT_TRUE(QFileInfo::exists(at("dist/hotfix/README.md")));
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + ByteCountFormatter::string(grown));
}

// The rescans the program starts itself (after an Organize move and its undo) keep the door's answer on the
// row while the scan still finds what the door found, and drop it once it no longer does.
TEST_F(DoorLooksAgainTest, AChangeTheDoorFoundStaysNamedThroughRescansUntilTheScanNoLongerFindsIt)
{
    vellumtide::test::GitRepoBuilder hotfix = repo.nested("dist/hotfix");
    hotfix.write("README.md", "# hotfix\n").commit();
    trashTicked();
    const QString words = "Not moved: it changed since the scan: holds a repository of its own at hotfix";
    ASSERT_EQ(session.trashFailures(), (QList<TrashFailure> { { at("dist"), words } }));

    const auto dist = [this]() -> std::optional<CleanableItem> {
        for (const CleanableItem& item : session.itemsByProject().value(session.projects().constFirst().id))
            if (QDir::cleanPath(item.url) == at("dist")) return item;
        return std::nullopt;
    };
    for (int rescan = 0; rescan < 2; ++rescan) {
        scanRepo();
        const std::optional<CleanableItem> kept = dist();
        ASSERT_TRUE(kept);
        EXPECT_EQ(session.refusal(kept->id), words) << "rescan " << rescan;
        EXPECT_FALSE(session.selectedItemIDs().contains(kept->id));
        EXPECT_EQ(session.totalReclaimableBytes(), 0);
        EXPECT_EQ(ItemRow(session, *kept).pathText(),
            ItemRow::shortenedPath(kept->url, session.rootURL()) + " · " + words + " · " + kept->note);
    }

    ASSERT_TRUE(QDir(at("dist/hotfix")).removeRecursively());
    scanRepo();
    const std::optional<CleanableItem> again = dist();
    ASSERT_TRUE(again);
    EXPECT_EQ(session.refusal(again->id), std::nullopt);
    EXPECT_TRUE(session.selectedItemIDs().contains(again->id)) << "pre-ticked as the scan finds it safe";
    EXPECT_GT(session.totalReclaimableBytes(), 0);
}

namespace {

// A program at work in one item: working deep inside it, or holding a file deep inside open.
struct MainRoadUse {
    const char* name;
    QString workingFolder;
    QString heldFile;
    QString held; // the item it keeps
    QString moved; // the other item, which goes
};

class DoorBusyOnTheMainRoadTest : public DoorLooksAgainTest,
                                  public testing::WithParamInterface<MainRoadUse> { };

} // namespace

// What the door kept leaves every place that counted it as safe: its badge, the project's and the sidebar's
// "Reclaimable", the next review; the toast says what the Trash holds. Once the program is done and the user
// ticks it again, it goes.
TEST_P(DoorBusyOnTheMainRoadTest, AProgramAtWorkInAnItemKeepsItNamed)
{
    const MainRoadUse& use = GetParam();
    auto sim = std::make_unique<vellumtide::test::HoldingProcess>(QStringLiteral("sim"),
        use.workingFolder.isEmpty() ? QString() : at(use.workingFolder),
        use.heldFile.isEmpty() ? QString() : at(use.heldFile));
    ASSERT_TRUE(sim->isRunning());
    const Project project = session.projects().constFirst();
    ASSERT_GT(session.reclaimableBytes(project.id), 0);
    const qint64 goes = vellumtide::test::allocatedBytes(at(use.moved));

    trashTicked();

    const QString words = QStringLiteral("Not moved: in use by sim (process %1)").arg(sim->pid());
    ASSERT_EQ(session.trashFailures().size(), 1);
    EXPECT_EQ(session.trashFailures().first().url, at(use.held));
    EXPECT_EQ(session.trashFailures().first().message, words);
    EXPECT_EQ(session.failureName(at(use.held)), project.name + '/' + use.held)
        << "among many projects' folders";
    EXPECT_TRUE(QFileInfo::exists(at(use.held)));
    EXPECT_EQ(trashed(), QStringList { use.moved });
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + ByteCountFormatter::string(goes));

    // Its row: unticked, with the door's words, no longer safe; the next review offers it no more, and no
    // figure of what may go counts it.
    const QList<CleanableItem> items = session.itemsByProject().value(project.id);
    const auto kept = std::find_if(items.cbegin(), items.cend(),
        [&](const CleanableItem& item) { return QDir::cleanPath(item.url) == at(use.held); });
    ASSERT_NE(kept, items.cend());
    ItemRow row(session, *kept);
    EXPECT_FALSE(row.isTicked());
    EXPECT_EQ(row.pathText(), ItemRow::shortenedPath(kept->url, session.rootURL()) + " · " + words);
    EXPECT_EQ(row.badge(), "caution");
    EXPECT_EQ(session.selectedItems(TrashScope::everything()), QList<CleanableItem> {});
    EXPECT_EQ(session.reclaimableBytes(project.id), 0);
    EXPECT_EQ(session.totalReclaimableBytes(), 0);
    EXPECT_EQ(ProjectRow::of(session, project).reclaimableBytes, 0) << "the sidebar's row";

    sim.reset();
    row.findChild<QCheckBox*>("rowCheckBox")->click(); // the user's own tick
    ASSERT_TRUE(row.isTicked());
    const QList<ConfirmTrashSheet::DoomedRow> review
        = ConfirmTrashSheet(session, TrashScope::everything(), nullptr).rows();
    ASSERT_EQ(review.size(), 1);
    EXPECT_FALSE(review.first().givenBack) << "listed apart, as it is no longer safe";
    EXPECT_EQ(review.first().note, words);
    const qint64 held = vellumtide::test::allocatedBytes(at(use.held));
    trashTicked();
    EXPECT_TRUE(session.trashFailures().isEmpty());
    EXPECT_EQ(trashed().size(), 2);
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, "Reclaimed " + ByteCountFormatter::string(held));
}

// An Organize move and its undo rescan by themselves: the row the door kept stays kept, named, unticked and
// out of every figure for as long as that very program runs; once it has ended, the next scan gives the item
// back its tick.
TEST_P(DoorBusyOnTheMainRoadTest, TheDoorsAnswerStaysThroughRescansWhileItsProgramRuns)
{
    const MainRoadUse& use = GetParam();
    auto sim = std::make_unique<vellumtide::test::HoldingProcess>(QStringLiteral("sim"),
        use.workingFolder.isEmpty() ? QString() : at(use.workingFolder),
        use.heldFile.isEmpty() ? QString() : at(use.heldFile));
    ASSERT_TRUE(sim->isRunning());
    trashTicked();
    const QString words = QStringLiteral("Not moved: in use by sim (process %1)").arg(sim->pid());
    ASSERT_EQ(session.trashFailures(), (QList<TrashFailure> { { at(use.held), words } }));

    const auto held = [&]() -> std::optional<CleanableItem> {
        for (const CleanableItem& item : session.itemsByProject().value(session.projects().constFirst().id))
            if (QDir::cleanPath(item.url) == at(use.held)) return item;
        return std::nullopt;
    };
    for (int rescan = 0; rescan < 2; ++rescan) {
        scanRepo();
        const std::optional<CleanableItem> kept = held();
        ASSERT_TRUE(kept);
        EXPECT_EQ(session.refusal(kept->id), words) << "rescan " << rescan;
        ItemRow row(session, *kept);
        EXPECT_FALSE(row.isTicked());
        EXPECT_EQ(row.badge(), "caution");
        EXPECT_EQ(row.pathText(), ItemRow::shortenedPath(kept->url, session.rootURL()) + " · " + words);
        EXPECT_EQ(session.selectedItems(TrashScope::everything()), QList<CleanableItem> {});
        EXPECT_EQ(session.totalReclaimableBytes(), 0);
        EXPECT_EQ(ProjectRow::of(session, session.projects().constFirst()).reclaimableBytes, 0);
    }

    sim.reset();
    scanRepo();
    ASSERT_TRUE(held());
    ASSERT_TRUE(ended([&] { return !session.refusal(held()->id); }));
    EXPECT_TRUE(session.selectedItemIDs().contains(held()->id));
    EXPECT_GT(session.totalReclaimableBytes(), 0);
}

const MainRoadUse mainRoadUses[] = {
    { "a simulation working in the build output", "dist/assets/deep", {}, "dist", "node_modules" },
    { "a file held open deep in the dependencies", {}, "node_modules/left-pad/lib/deep/index.js",
        "node_modules", "dist" },
};

INSTANTIATE_TEST_SUITE_P(Uses, DoorBusyOnTheMainRoadTest, testing::ValuesIn(mainRoadUses),
    [](const testing::TestParamInfo<MainRoadUse>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

namespace {

// A monorepo whose package ui is a project of its own inside it: each has its installed node_modules.
class DoorInANestedProjectTest : public RepoScanFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        repo.write(".gitignore", "node_modules/\n")
            .write("package.json", "{ \"workspaces\": [] }\n")
            .write("packages/ui/package.json", "{ \"name\": \"ui\" }\n")
            .commit();
        repo.addBareRemote();
        repo.push();
        repo.write("node_modules/left-pad/index.js", QByteArray(30'000, 'l'));
        repo.write("node_modules/.package-lock.json", vellumtide::test::hiddenLockfile({ "left-pad" }));
        repo.write("packages/ui/node_modules/react/index.js", QByteArray(60'000, 'r'));
        repo.write(
            "packages/ui/node_modules/.package-lock.json", vellumtide::test::hiddenLockfile({ "react" }));
        scanRepo();
    }
};

} // namespace

// What the door kept in the nested project leaves its figures, its row's badge and the sidebar's, while the
// monorepo's own node_modules goes.
TEST_F(DoorInANestedProjectTest, AKeptItemOfTheInnerProjectLeavesEveryFigure)
{
    ASSERT_EQ(session.selectedItems(TrashScope::everything()).size(), 2) << "both pre-ticked";
    const auto ui = std::find_if(session.projects().cbegin(), session.projects().cend(),
        [](const Project& project) { return project.name == "ui"; });
    ASSERT_NE(ui, session.projects().cend());
    const Project inner = *ui;
    ASSERT_GT(session.reclaimableBytes(inner.id), 0);
    const vellumtide::test::HoldingProcess server(
        QStringLiteral("vite"), {}, at("packages/ui/node_modules/react/index.js"));
    ASSERT_TRUE(server.isRunning());

    toasts.setCurrent(std::nullopt);
    session.trash(TrashScope::everything());
    ASSERT_TRUE(ended([this] { return !session.isTrashing(); }));

    ASSERT_EQ(session.trashFailures().size(), 1);
    EXPECT_EQ(session.failureName(session.trashFailures().first().url), "ui/node_modules");
    EXPECT_FALSE(QFileInfo::exists(at("node_modules")));
    const QList<CleanableItem> items = session.itemsByProject().value(inner.id);
    ASSERT_EQ(items.size(), 1);
    ItemRow row(session, items.first());
    EXPECT_FALSE(row.isTicked());
    EXPECT_EQ(row.badge(), "caution");
    EXPECT_EQ(session.reclaimableBytes(inner.id), 0);
    EXPECT_EQ(ProjectRow::of(session, inner).reclaimableBytes, 0);
    EXPECT_EQ(session.totalReclaimableBytes(), 0);
    EXPECT_TRUE(session.selectedItems(TrashScope::everything()).isEmpty());
}
