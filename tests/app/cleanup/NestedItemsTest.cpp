#include "app/cleanup/ScanSessionFakes.h"

#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {

// A firmware project whose build tool put its components in `managed_components`, one of them a project of
// its own with an item of its own; the events come in the order of the case.
struct NestedOrder {
    const char* name;
    std::vector<int>
        events; // 0: the parent found, 1: the component found, 2: the parent's items, 3: the component's
};

class NestedItemsTest : public ScanSessionTest, public testing::WithParamInterface<NestedOrder> {
protected:
    const Project gateway = makeProject("/code/esp-gateway", std::nullopt, "/code/esp-gateway");
    const Project mdns
        = makeProject("/code/esp-gateway/managed_components/espressif__mdns", gateway.id, gateway.gitRepoURL);
    const CleanableItem components = makeItem(gateway, "managed_components");
    const CleanableItem build = makeItem(gateway, "build");
    const CleanableItem include = makeItem(mdns, "include");

    std::vector<ScanEvent> events(const std::vector<int>& order) const
    {
        const std::vector<ScanEvent> all { Events::ProjectDiscovered { gateway },
            Events::ProjectDiscovered { mdns }, Events::ItemsClassified { gateway.id, { components, build } },
            Events::ItemsClassified { mdns.id, { include } } };
        std::vector<ScanEvent> ordered;
        for (const int index : order)
            ordered.push_back(all.at(size_t(index)));
        ordered.push_back(Events::GitStatusUpdated { mdns.id, detailsWith(GitStatus::dirty(2)) });
        ordered.push_back(Events::SizeUpdated { include.id, 4000 });
        return ordered;
    }
};

QStringList pathsOf(const QList<CleanableItem>& items)
{
    QStringList paths;
    for (const CleanableItem& item : items)
        paths << item.url;
    paths.sort();
    return paths;
}

} // namespace

TEST_P(NestedItemsTest, AnItemInAnotherProjectsItemGoesWithItAndIsNotListed)
{
    scan("/code", events(GetParam().events));

    EXPECT_EQ(session.itemsByProject().value(gateway.id), (QList<CleanableItem> { components, build }));
    EXPECT_EQ(session.itemsByProject().value(mdns.id), QList<CleanableItem> {});
    EXPECT_EQ(pathsOf(session.selectedItems(TrashScope::everything())), pathsOf({ build, components }));
    EXPECT_FALSE(session.selectedItemIDs().contains(include.id))
        << "nothing ticked counts apart from its folder";
    EXPECT_EQ(session.selectedItemCount(TrashScope::everything()), 2);
    EXPECT_EQ(session.selectedPlaceCount(), 1);
    // The component stays a project of the list, with what git says of it.
    EXPECT_EQ(session.projects(), (QList<Project> { gateway, mdns }));
    EXPECT_EQ(session.gitStatus(mdns.id), GitStatus::dirty(2));
}

INSTANTIATE_TEST_SUITE_P(Orders, NestedItemsTest,
    testing::Values(NestedOrder { "both found then the parents items first", { 0, 1, 2, 3 } },
        NestedOrder { "both found then the components items first", { 0, 1, 3, 2 } },
        NestedOrder { "the parents items before the component is found", { 0, 2, 1, 3 } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// Where an item holds only part of a nested project, only that project's items in it go with it; a repository
// of its own in an item keeps its items, which may go without the rest; a project offered whole covers
// nothing.
TEST_F(ScanSessionTest, AnItemInsideAnotherProjectsItemIsLeftOutWhereProjectsOfOneRepositoryMeet)
{
    const QString repository = "/code/app";
    const Project app = makeProject("/code/app", std::nullopt, repository);
    const Project sub = makeProject("/code/app/sub", app.id, repository);
    const Project tool = makeProject("/code/app/tool", app.id, repository);
    const Project lib = makeProject("/code/app/vendor/lib", app.id, "/code/app/vendor/lib");
    const CleanableItem subBuild = makeItem(app, "sub/build");
    const CleanableItem vendor = makeItem(app, "vendor", CleanConfidence::caution);
    const CleanableItem whole { QUuid::createUuid(), app.id, app.url, app.name, ArtifactKind::wholeProject,
        CleanConfidence::reclonable };
    const CleanableItem include = makeItem(sub, "build/include");
    const CleanableItem modules = makeItem(sub, "node_modules");
    const CleanableItem toolModules = makeItem(tool, "node_modules");
    const CleanableItem libModules = makeItem(lib, "node_modules");
    scan("/code",
        { Events::ProjectDiscovered { app }, Events::ProjectDiscovered { sub },
            Events::ProjectDiscovered { tool }, Events::ProjectDiscovered { lib },
            Events::ItemsClassified { sub.id, { include, modules } },
            Events::ItemsClassified { tool.id, { toolModules } },
            Events::ItemsClassified { lib.id, { libModules } },
            Events::ItemsClassified { app.id, { whole, subBuild, vendor } } });

    EXPECT_EQ(session.projects(), (QList<Project> { app, sub, tool, lib }));
    EXPECT_EQ(session.itemsByProject().value(sub.id), QList<CleanableItem> { modules });
    EXPECT_EQ(session.itemsByProject().value(tool.id), QList<CleanableItem> { toolModules });
    EXPECT_EQ(session.itemsByProject().value(lib.id), QList<CleanableItem> { libModules });
    EXPECT_EQ(session.itemsByProject().value(app.id), (QList<CleanableItem> { whole, subBuild, vendor }));
}
