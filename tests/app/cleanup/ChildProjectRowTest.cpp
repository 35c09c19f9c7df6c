// A repository of its own nested in a project, in a folder the project's git ignores, is both an item of the
// project and a project of the sidebar: its row says what the sidebar says of it, so that work made there is
// seen where the folder can be ticked.

#include "app/cleanup/RepoScanFixture.h"

#include "cleanup/ItemRow.h"
#include "shell/ProjectRow.h"
#include "widgets/SharedFormatting.h"

#include "support/TestNames.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

namespace {

// What the layer's owner did in it since its first commit, and what the sidebar says of it then.
struct LayerWork {
    const char* name;
    std::function<void(vellumtide::test::GitRepoBuilder&)> work;
    QString state;
};

// poky, the repository, ignores its layers' folders.
class ChildProjectRowTest : public RepoScanFixture, public testing::WithParamInterface<LayerWork> { };

} // namespace

TEST_P(ChildProjectRowTest, TheRowSaysTheNestedProjectsStateAsTheSidebarDoes)
{
    ASSERT_TRUE(home.isValid());
    repo.write("oe-init-build-env", "x\n").write(".gitignore", "/meta-*/\n/build/\n").commit();
    repo.addBareRemote();
    repo.push();
    vellumtide::test::GitRepoBuilder layer = repo.nested("meta-acme");
    layer.write("conf/layer.conf", "BBPATH .= \":${LAYERDIR}\"\n").commit("layer");
    GetParam().work(layer);

    scanRepo();

    const QString layerPath = QFileInfo(layer.path()).canonicalFilePath();
    const std::optional<QUuid> layerID = session.projectAt(layerPath);
    ASSERT_TRUE(layerID) << "the sidebar lists the layer";
    const std::optional<QUuid> pokyID = session.projectAt(QFileInfo(repo.path()).canonicalFilePath());
    ASSERT_TRUE(pokyID);
    const QList<CleanableItem> items = session.itemsByProject().value(*pokyID);
    const auto item = std::find_if(items.cbegin(), items.cend(),
        [&](const CleanableItem& candidate) { return QDir::cleanPath(candidate.url) == layerPath; });
    ASSERT_NE(item, items.cend()) << "the layer is an item of poky";

    const ProjectRow sidebar = ProjectRow::of(session, *session.project(*layerID));
    ASSERT_TRUE(sidebar.gitStatus);
    EXPECT_EQ(gitStatusLabel(*sidebar.gitStatus, sidebar.stashCount), GetParam().state);
    const ItemRow row(session, *item);
    EXPECT_EQ(row.pathText(),
        ItemRow::shortenedPath(item->url, session.rootURL()) + " · " + item->note + " · " + GetParam().state);
    EXPECT_EQ(row.badge(), "caution");
}

const LayerWork layerWork[] = {
    { "a file not yet committed",
        [](vellumtide::test::GitRepoBuilder& layer) {
            layer.write("recipes-core/driver/driver.bb", "new\n");
        },
        "1 uncommitted change" },
    { "commits never pushed",
        [](vellumtide::test::GitRepoBuilder& layer) {
            layer.addBareRemote("acme"); // poky's family holds the remote named origin
            layer.push("acme");
            layer.write("recipes-core/driver/driver.bb", "new\n").commit().write("README", "r\n").commit();
        },
        "2 unpushed commits" },
    { "everything pushed",
        [](vellumtide::test::GitRepoBuilder& layer) {
            layer.addBareRemote("acme"); // poky's family holds the remote named origin
            layer.push("acme");
        },
        "fully synced" },
};

INSTANTIATE_TEST_SUITE_P(Layers, ChildProjectRowTest, testing::ValuesIn(layerWork),
    [](const testing::TestParamInfo<LayerWork>& info) {
        return vellumtide::test::caseName(info.param.name);
    });
