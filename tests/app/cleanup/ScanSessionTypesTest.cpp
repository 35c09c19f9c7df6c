/*
 * Checks the small value types that the cleanup views use as keys and settings: equality, use in a
 * QSet, and the conversion of sort modes to and from text. The tests need no session and no scan.
 */
#include "cleanup/ProjectSortMode.h"
#include "cleanup/SidebarSelection.h"
#include "cleanup/TrashScope.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace mossgate;

TEST(ScanSessionTypesTest, SidebarSelectionComparesCaseAndProject)
{
    const QUuid a = QUuid::createUuid();
    EXPECT_EQ(SidebarSelection::project(a), SidebarSelection::project(a));
    EXPECT_NE(SidebarSelection::project(a), SidebarSelection::project(QUuid::createUuid()));
    EXPECT_NE(SidebarSelection(SidebarSelection::Kind::overview),
        SidebarSelection(SidebarSelection::Kind::organize));
    EXPECT_EQ(SidebarSelection::project(a).projectID(), a);
    EXPECT_EQ(SidebarSelection(SidebarSelection::Kind::globalCaches).projectID(), std::nullopt);
    // A QSet relies on equality and hash agreeing. The two equal project selections must collapse
    // into one entry, which leaves two.
    const QSet<SidebarSelection> set { SidebarSelection::project(a), SidebarSelection::project(a),
        SidebarSelection(SidebarSelection::Kind::overview) };
    EXPECT_EQ(set.size(), 2);
}

TEST(ScanSessionTypesTest, TrashScopeIsItsOwnIdentity)
{
    const QUuid a = QUuid::createUuid();
    EXPECT_EQ(TrashScope::project(a), TrashScope::project(a));
    EXPECT_NE(TrashScope::project(a), TrashScope::project(QUuid::createUuid()));
    // Neither scope has a project id, so the kind alone must tell them apart.
    EXPECT_NE(TrashScope::caches(), TrashScope::everything());
    EXPECT_EQ(TrashScope::everything().projectID(), std::nullopt);
    const QSet<TrashScope> set { TrashScope::project(a), TrashScope::project(a), TrashScope::caches() };
    EXPECT_EQ(set.size(), 2);
}

TEST(ScanSessionTypesTest, SortModeRawValues)
{
    EXPECT_EQ(toString(ProjectSortMode::size), "Size");
    // Parsing is case-sensitive: "Activity" is accepted, and "activity" yields no value instead of
    // a default.
    EXPECT_EQ(projectSortModeFromString("Activity"), ProjectSortMode::activity);
    EXPECT_EQ(projectSortModeFromString("activity"), std::nullopt);
    EXPECT_EQ(
        allProjectSortModes(), (QList<ProjectSortMode> { ProjectSortMode::size, ProjectSortMode::activity }));
}
