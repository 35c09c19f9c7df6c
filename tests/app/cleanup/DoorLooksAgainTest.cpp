// Between the scan and the removal a window may stay open for hours: what changed in a pre-ticked item
// meanwhile, or a program at work in it, keeps it where it is and is named; what grew counts as it went.

#include "app/cleanup/ScanSessionFakes.h"

#include "cleanup/ItemRow.h"

#include "base/ByteCountFormatter.h"

#include "support/AllocatedBytes.h"
#include "support/GitRepoBuilder.h"
#include "support/HoldingProcess.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

namespace {

// A fully synced repository whose ignored dist/ (a bundler's) and node_modules/ the scan pre-ticks.
class DoorLooksAgainTest : public testing::Test {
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
        repo.write("dist/assets/deep/bundle.js", QByteArray(40'000, 'd'));
        session.startScan(repo.scratchPath());
        ASSERT_TRUE(settle([this] { return !session.isScanning(); }));
        ASSERT_EQ(session.selectedItems(TrashScope::everything()).size(), 2) << "both pre-ticked";
    }

    QString at(const QString& relative) const
    {
        return QFileInfo(repo.path()).canonicalFilePath() + '/' + relative;
    }

    void trashTicked()
    {
        toasts.setCurrent(std::nullopt);
        session.trash(TrashScope::everything());
        ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));
    }

    QStringList trashed() const
    {
        return QDir(home.dataHome() + "/Trash/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    vellumtide::test::TempHome home;
    vellumtide::test::GitRepoBuilder repo;
    ToastCenter toasts;
    ScanSession session { toasts };
};

} // namespace

TEST_F(DoorLooksAgainTest, ARepositoryClonedInKeepsItsItemAndWhatGrewCountsAsItWent)
{
    vellumtide::test::GitRepoBuilder hotfix = repo.nested("dist/hotfix");
    hotfix.write("README.md", "# hotfix\n").commit();
    hotfix.write("README.md", "# hotfix, edited\n");
    repo.write("node_modules/late/chunk.js", QByteArray(700'000, 'c'));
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

namespace {

// A program at work in one item: working deep inside it, or holding a file deep inside open.
struct MainRoadUse {
    const char* name;
    QString workingFolder;
    QString heldFile;
    QString held; // the item it keeps
};

class DoorBusyOnTheMainRoadTest : public DoorLooksAgainTest,
                                  public testing::WithParamInterface<MainRoadUse> { };

} // namespace

TEST_P(DoorBusyOnTheMainRoadTest, AProgramAtWorkInAnItemKeepsItNamed)
{
    const MainRoadUse& use = GetParam();
    vellumtide::test::HoldingProcess sim(QStringLiteral("sim"),
        use.workingFolder.isEmpty() ? QString() : at(use.workingFolder),
        use.heldFile.isEmpty() ? QString() : at(use.heldFile));
    ASSERT_TRUE(sim.isRunning());

    trashTicked();

    const QString words = QStringLiteral("Not moved: in use by sim (process %1)").arg(sim.pid());
    ASSERT_EQ(session.trashFailures().size(), 1);
    EXPECT_EQ(session.trashFailures().first().url, at(use.held));
    EXPECT_EQ(session.trashFailures().first().message, words);
    EXPECT_TRUE(QFileInfo::exists(at(use.held)));
    EXPECT_EQ(trashed().size(), 1);

    // Its row: unticked, with the door's words; the next review offers it no more.
    const QList<CleanableItem> items = session.itemsByProject().constBegin().value();
    const auto kept = std::find_if(items.cbegin(), items.cend(),
        [&](const CleanableItem& item) { return QDir::cleanPath(item.url) == at(use.held); });
    ASSERT_NE(kept, items.cend());
    const ItemRow row(session, *kept);
    EXPECT_FALSE(row.isTicked());
    EXPECT_EQ(row.pathText(), ItemRow::shortenedPath(kept->url, session.rootURL()) + " · " + words);
    EXPECT_EQ(session.selectedItems(TrashScope::everything()), QList<CleanableItem> {});
}

const MainRoadUse mainRoadUses[] = {
    { "a simulation working in the build output", "dist/assets/deep", {}, "dist" },
    { "a file held open deep in the dependencies", {}, "node_modules/left-pad/lib/deep/index.js",
        "node_modules" },
};

INSTANTIATE_TEST_SUITE_P(Uses, DoorBusyOnTheMainRoadTest, testing::ValuesIn(mainRoadUses),
    [](const testing::TestParamInfo<MainRoadUse>& info) {
        return vellumtide::test::caseName(info.param.name);
    });
