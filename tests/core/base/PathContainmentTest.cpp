/*
 * Checks whether one path lies in another, first by text alone and then with links resolved. The
 * table runs each pair through both the strict test and the one that also accepts the folder
 * itself. The last test builds a real folder and a link to it, since resolving needs paths that
 * exist.
 */
#include "base/PathContainment.h"

#include "support/TempHome.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// The two expectations differ only where path and folder are the same place.
struct ContainmentCase {
    const char* name;
    QString path;
    QString folder;
    bool liesIn;
    bool isOrLiesIn;
};

class PathContainmentTest : public ::testing::TestWithParam<ContainmentCase> { };

TEST_P(PathContainmentTest, ComparesWholeComponents)
{
    EXPECT_EQ(PathContainment::liesIn(GetParam().path, GetParam().folder), GetParam().liesIn);
    EXPECT_EQ(PathContainment::isOrLiesIn(GetParam().path, GetParam().folder), GetParam().isOrLiesIn);
}

// "/a/app2" starts with "/a/app" but is a different component, so it lies outside. Doubled
// slashes, trailing slashes and '..' are normalised before comparing. An empty path or folder
// contains nothing, not even another empty one.
INSTANTIATE_TEST_SUITE_P(Cases, PathContainmentTest,
    ::testing::Values(ContainmentCase { "the folder itself", "/a/app", "/a/app", false, true },
        ContainmentCase { "a folder inside", "/a/app/web", "/a/app", true, true },
        ContainmentCase { "a sibling sharing a prefix", "/a/app2", "/a/app", false, false },
        ContainmentCase { "anything in the root", "/a", "/", true, true },
        ContainmentCase { "the folder with a trailing slash", "/a/app/web", "/a/app/", true, true },
        ContainmentCase { "the folder written with a doubled slash", "/a/app", "/a//app", false, true },
        ContainmentCase { "a path climbing out with dots", "/a/app/../other", "/a/app", false, false },
        ContainmentCase { "an empty folder", "/a/app", "", false, false },
        ContainmentCase { "an empty path", "", "/a/app", false, false },
        ContainmentCase { "both empty", "", "", false, false }),
    [](const ::testing::TestParamInfo<ContainmentCase>& info) {
        // The case names contain spaces, which gtest does not accept in test names.
        return vellumtide::test::caseName(info.param.name);
    });

TEST(PathContainmentResolvedTest, FollowsLinksAndRefusesWhatDoesNotResolve)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString real = home.makeDir("disk/cache");
    home.makeSymlink("link", home.filePath("disk"));
    EXPECT_TRUE(PathContainment::liesInResolved(home.filePath("link/cache"), home.filePath("disk")));
    // The missing entry would sit inside disk, yet it is refused because the full path does not
    // resolve.
    EXPECT_FALSE(PathContainment::liesInResolved(home.filePath("link/missing"), home.filePath("disk")));
    // A folder that does not resolve is refused too, even when the path exists.
    EXPECT_FALSE(PathContainment::liesInResolved(real, home.filePath("nowhere")));
    EXPECT_EQ(PathContainment::resolved(home.filePath("link/cache")), real);
    EXPECT_EQ(PathContainment::resolved(home.filePath("link/missing")), std::nullopt);
}

} // namespace
