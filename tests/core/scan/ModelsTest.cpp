/*
 * Pins down the small value types that the scan and git code pass around: equality of projects,
 * changes and statuses, the strings that enum values convert from and to, the short name derived
 * from a remote address, and path canonicalisation. The tests do not depend on one another. Remote
 * names are driven by a table, so another address form needs just one more row, while the path
 * test needs a real temporary folder with a symbolic link in it.
 */
#include "git/CanonicalURL.h"
#include "git/GitDetails.h"
#include "scan/ArtifactKind.h"
#include "scan/CleanConfidence.h"
#include "scan/Project.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

TEST(ProjectTest, EqualityCoversMarkers)
{
    const QUuid id = QUuid::createUuid();
    Project a { id, "p", "/x/p", { "package.json" }, std::nullopt, std::nullopt };
    // The copy shares the id too, so the markers are the one field that differs in the second
    // check.
    Project b = a;
    EXPECT_EQ(a, b);
    b.markers = { "Cargo.toml" };
    EXPECT_NE(a, b);
}

TEST(ProjectTest, RepositoryRootComparesStandardisedPaths)
{
    Project p { QUuid::createUuid(), "p", "/x/p", {}, QString("/x/p/"), std::nullopt };
    EXPECT_TRUE(p.isRepositoryRoot());
    // Cleaned, "/x/p/./" is "/x/p" and matches; "/x" below is a parent of the project and must
    // not, though it is a prefix.
    p.gitRepoURL = "/x/p/./";
    EXPECT_TRUE(p.isRepositoryRoot());
    p.gitRepoURL = "/x";
    EXPECT_FALSE(p.isRepositoryRoot());
    p.gitRepoURL.reset();
    EXPECT_FALSE(p.isRepositoryRoot());
}

TEST(EnumTest, RawValuesAreExact)
{
    EXPECT_EQ(artifactKindFromString("cache"), ArtifactKind::cache);
    // No value comes back for a near miss: "build" is not short for buildOutput, and "Cache" fails
    // on its capital.
    EXPECT_EQ(artifactKindFromString("build"), std::nullopt);
    EXPECT_EQ(artifactKindFromString("Cache"), std::nullopt);
    EXPECT_EQ(toString(ArtifactKind::buildOutput), "buildOutput");
    EXPECT_EQ(allArtifactKinds().size(), 6);
    EXPECT_EQ(allArtifactKinds().first(), ArtifactKind::dependencies);
    EXPECT_EQ(cleanConfidenceFromString("ignoredButUnknown"), CleanConfidence::ignoredButUnknown);
    EXPECT_EQ(cleanConfidenceFromString("Safe"), std::nullopt);
    EXPECT_EQ(GitChange::kindFromString("renamed"), GitChange::Kind::renamed);
    EXPECT_EQ(GitChange::kindFromString("x"), std::nullopt);
}

TEST(GitStatusTest, EqualityAndDirty)
{
    EXPECT_NE(GitStatus::dirty(3), GitStatus::dirty(4));
    EXPECT_TRUE(GitStatus::dirty(3).isDirty());
    EXPECT_FALSE(GitStatus::aheadOfRemote(1).isDirty());
    EXPECT_EQ(GitDetails::notARepo(), GitDetails {});
    const GitChange a { "f", GitChange::Kind::added };
    const GitChange b { "f", GitChange::Kind::deleted };
    // The id is the same for both kinds of change to "f", so it cannot stand in for equality.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
}

struct RemoteCase {
    const char* name;
    const char* remote;
    const char* expected; // nullptr: no display name
};

class RemoteDisplayNameTest : public ::testing::TestWithParam<RemoteCase> { };

TEST_P(RemoteDisplayNameTest, Derives)
{
    GitDetails details;
    details.remoteURL = QString::fromUtf8(GetParam().remote);
    const auto name = details.remoteDisplayName();
    if (GetParam().expected == nullptr)
        EXPECT_FALSE(name.has_value()) << name.value_or("");
    else
        EXPECT_EQ(name.value_or("<none>"), QString::fromUtf8(GetParam().expected));
}

// At most the last two path parts make the name, so "group/sub/name.git" gives "sub/name". The
// ".git" ending goes only at the very end: "name.git/" keeps it.
INSTANTIATE_TEST_SUITE_P(Remotes, RemoteDisplayNameTest,
    ::testing::Values(RemoteCase { "https_address", "https://github.com/owner/name.git", "owner/name" },
        RemoteCase { "scp_style", "git@github.com:owner/name.git", "owner/name" },
        RemoteCase { "subgroup", "https://gitlab.com/group/sub/name.git", "sub/name" },
        RemoteCase { "local_path", "/srv/repos/name.git", "name" },
        RemoteCase { "host_only", "https://host", "host" },
        RemoteCase { "host_and_slash_only", "https://host/", nullptr },
        RemoteCase { "scp_style_without_owner", "git@host:name.git", "name" },
        RemoteCase { "trailing_slash", "https://host/owner/name/", "owner/name" },
        RemoteCase { "dot_git_before_a_slash_kept", "https://host/owner/name.git/", "owner/name.git" },
        RemoteCase { "empty", "", nullptr }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(CanonicalURLTest, ResolvesLinksAndKeepsDirectoryFlag)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = QDir(dir.path()).filePath("real");
    QDir().mkpath(real);
    const QString link = QDir(dir.path()).filePath("link");
    ASSERT_TRUE(QFile::link(real, link));
    const QString canonicalReal = canonicalURL(real);
    EXPECT_EQ(canonicalURL(link), canonicalReal);
    // The slash at the end survives although the link in front of it is resolved.
    EXPECT_EQ(canonicalURL(link + "/"), canonicalReal + "/");
    // A missing item keeps its tail, with the existing links in front resolved.
    EXPECT_EQ(canonicalURL(link + "/missing/x"), canonicalReal + "/missing/x");
}
