/*
 * Checks that the trash button and its summary line follow the ticks of one project only. SetUp
 * builds real folders in a temporary home and plays scan events into the session the fixture
 * holds; each fixture test then puts a cluster on that session and changes ticks or starts a trash
 * run through it. The parameterised label test stands apart, as the label is a static function of
 * the count.
 */
#include "app/cleanup/CleanupViewTesting.h"

#include "cleanup/ConfirmTrashSheet.h"
#include "cleanup/TrashActionCluster.h"
#include "support/TestNames.h"
#include "widgets/LineLabel.h"

#include <QPushButton>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {

struct LabelCase {
    qsizetype count;
    QString label;
};

class ClusterLabel : public testing::TestWithParam<LabelCase> { };

class TrashActionClusterTest : public CleanupViewTest {
protected:
    // Two projects in a real folder: app with node_modules (and node_modules/.cache inside it) and
    // dist, web with build. Only the safe ones are pre-selected.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = home.makeDir("projects");
        for (const char* folder : { "app/node_modules/.cache", "app/dist", "web/build" })
            home.makeDir(QStringLiteral("projects/") + folder);
        app = makeProject(root + "/app");
        web = makeProject(root + "/web");
        modules = makeItem(app, "node_modules");
        // This folder lies inside node_modules, so its bytes are part of the outer item's and must
        // not be counted twice.
        inner = makeItem(app, "node_modules/.cache");
        dist = makeItem(app, "dist", CleanConfidence::caution);
        build = makeItem(web, "build");
        // Only modules and inner get a size. dist and build stay unmeasured, which the summary
        // test relies on.
        startScan(root,
            { Events::ProjectDiscovered { app }, Events::ProjectDiscovered { web },
                Events::ItemsClassified { app.id, { modules, inner, dist } },
                Events::ItemsClassified { web.id, { build } }, Events::SizeUpdated { modules.id, 3'000'000 },
                Events::SizeUpdated { inner.id, 1'000'000 } });
    }

    // What the summary line reads now.
    static QString summary(const TrashActionCluster& cluster)
    {
        // isVisibleTo tells whether the label would show if the cluster did. The summary tests
        // never show the cluster, so isVisible would be false for both labels.
        const auto* nothing = child<LineLabel>(cluster, "nothingSelectedLabel");
        if (nothing->isVisibleTo(&cluster)) return nothing->text();
        return "Selected " + child<LineLabel>(cluster, "selectedBytesLabel")->text();
    }

    vellumtide::test::TempHome home;
    QString root;
    Project app, web;
    CleanableItem modules, inner, dist, build;
};

} // namespace

TEST_P(ClusterLabel, CountsItemsInTheButton)
{
    EXPECT_EQ(TrashActionCluster::buttonLabel(GetParam().count), GetParam().label);
}

// No count appears for 0, the singular is used for 1, and 1234 has no thousands separator.
INSTANTIATE_TEST_SUITE_P(Table, ClusterLabel,
    testing::Values(LabelCase { 0, "Move to Trash" }, LabelCase { 1, "Move 1 item to Trash" },
        LabelCase { 2, "Move 2 items to Trash" }, LabelCase { 1234, "Move 1234 items to Trash" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.label); });

TEST_F(TrashActionClusterTest, SummarisesTheTicksOfItsOwnScope)
{
    TrashActionCluster cluster(session, TrashScope::project(app.id));
    auto* button = child<QPushButton>(cluster, "moveToTrashButton");
    // Both node_modules (3,000,000 bytes) and its .cache (1,000,000) are ticked. Nested bytes
    // count once, so the line reads 3 MB, not 4, and the button counts one item, not two.
    EXPECT_EQ(summary(cluster), "Selected 3 MB") << "the inner item goes with node_modules";
    EXPECT_EQ(button->text(), "Move 1 item to Trash");
    EXPECT_TRUE(button->isEnabled());

    session.toggleItem(dist);
    EXPECT_EQ(button->text(), "Move 2 items to Trash");
    EXPECT_EQ(summary(cluster), "Selected 3 MB") << "an unmeasured item adds no bytes";

    session.toggleItem(build);
    EXPECT_EQ(button->text(), "Move 2 items to Trash") << "ticks of another project do not count";

    // The inner folder keeps a tick of its own once node_modules is unticked, so it needs its own
    // toggle. The build item of web is still ticked here, yet this scope has nothing.
    session.toggleItem(modules);
    session.toggleItem(inner);
    session.toggleItem(dist);
    EXPECT_EQ(summary(cluster), "Nothing selected");
    EXPECT_EQ(button->text(), "Move to Trash");
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(TrashActionClusterTest, ButtonIsDisabledWhileAnyTrashRunGoes)
{
    TrashActionCluster cluster(session, TrashScope::project(app.id));
    auto* button = child<QPushButton>(cluster, "moveToTrashButton");

    // Stays empty if the callback never runs, so the ASSERT below tells that apart from a button
    // that was enabled.
    std::optional<std::pair<bool, QString>> during;
    whileTrashing(session, [&] { during = { button->isEnabled(), button->text() }; });
    // The run is for web while the cluster belongs to app: a run in another scope disables the
    // button too.
    session.trash(TrashScope::project(web.id));
    ASSERT_TRUE(during);
    EXPECT_FALSE(during->first);
    EXPECT_EQ(during->second, "Move 1 item to Trash") << "no in-progress look of its own";

    ASSERT_TRUE(settle([this] { return !session.isTrashing(); }));
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(TrashActionClusterTest, ButtonOpensTheReviewSheetForTheSameScope)
{
    QWidget window;
    auto* cluster = new TrashActionCluster(session, TrashScope::project(app.id), &window);
    window.show();

    child<QPushButton>(*cluster, "moveToTrashButton")->click();
    ConfirmTrashSheet* sheet = cluster->confirmSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->scope(), TrashScope::project(app.id));

    sheet->reject();
    // The sheet may outlive reject() until the event loop has run, so the test waits for the
    // pointer to clear.
    ASSERT_TRUE(settle([cluster] { return cluster->confirmSheet() == nullptr; }));
    EXPECT_TRUE(session.selectedItemIDs().contains(modules.id)) << "closing the sheet changes nothing";
}
