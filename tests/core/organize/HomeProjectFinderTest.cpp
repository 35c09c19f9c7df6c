/*
 * Builds small home folders and checks which of their folders count as projects. The first test
 * runs the whole search with an opener that refuses one folder; the second asks the underlying
 * decision directly, passing a folder's path and the names it holds.
 */
#include "organize/HomeProjectFinder.h"
#include "organize/OrganizeCandidates.h"
#include "support/TempHome.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace vellumtide;

TEST(HomeProjectFinder, WalksFourLevelsSkippingWhatIsNoProjectPlace)
{
    test::TempHome home;
    home.writeFile(".git/HEAD");
    // The fourth level is the deepest one searched: a/b/c/d is found, while a/b/c/x/e on the fifth
    // is not.
    home.writeFile("a/b/c/d/package.json");
    home.writeFile("a/b/c/x/e/package.json");
    home.writeFile("Library/site/package.json");
    home.writeFile("Music/site/package.json");
    // Library and Music are skipped directly under the home, yet found as projects inside Code.
    home.writeFile("Code/Library/go.mod");
    home.writeFile("Code/Music/go.mod");
    home.writeFile("Code/web/node_modules/dep/package.json");
    home.writeFile("Sites.localized/site/package.json");
    home.writeFile(".config/tool/package.json");
    home.writeFile("Tools/Editor.app/Contents/package.json");
    home.writeFile("Tools/my.project/Cargo.toml");
    home.makeSymlink("linked", home.filePath("Code/Music"));
    home.writeFile("agents/CLAUDE.md");
    home.writeFile("agents/web/package.json");
    home.writeFile("notes/.claude/settings.json");
    home.writeFile("notes/notes.md");
    home.writeFile("locked/inner/package.json");

    // Simulates a folder without read permission, which also works for a user whom permissions do
    // not stop. The search must pass over it and go on.
    const DirectoryOpener refuseLocked = [&](int fd, const char* name) {
        if (QByteArray(name).endsWith("/locked")) {
            errno = EACCES;
            return -1;
        }
        return DirectoryReader::openDirectoryAt(fd, name);
    };
    const QString h = home.path();
    const HomeMap map = HomeMap::of(h, QProcessEnvironment::systemEnvironment(), { h + "/Code" });
    const QStringList found = HomeProjectFinder::find(map, {}, refuseLocked);

    EXPECT_EQ(found,
        QStringList({ h + "/Code/Library", h + "/Code/Music", h + "/Tools/my.project", h + "/a/b/c/d",
            h + "/agents/web", h + "/notes" }));
    // Skipped folders take everything below them along, and a trailing slash makes no difference.
    EXPECT_TRUE(HomeProjectFinder::find(
        map, { h + "/Code", h + "/Tools/", h + "/a", h + "/agents", h + "/notes" }, refuseLocked)
                    .isEmpty());
}

TEST(OrganizeCandidates, AnAgentFolderHoldingProjectsIsNoProject)
{
    test::TempHome home;
    home.writeFile("ws/AGENTS.md");
    home.writeFile("ws/api/Cargo.toml");
    home.writeFile("go/go.mod");
    const HomeMap map = HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), {});
    // An agent file makes a project only if no project lies inside: api holds one, notes.md does
    // not.
    EXPECT_FALSE(OrganizeCandidates::isProject(map, home.filePath("ws"), { "AGENTS.md", "api" }));
    EXPECT_TRUE(OrganizeCandidates::isProject(map, home.filePath("ws"), { "AGENTS.md", "notes.md" }));
    EXPECT_TRUE(OrganizeCandidates::isProject(map, home.filePath("go"), { "go.mod" }));
    EXPECT_FALSE(OrganizeCandidates::isProject(map, home.filePath("ws"), { "notes.md" }));
}
