#include "agents/AgentHistoryIndex.h"
#include "organize/HomeProjectFinder.h"
#include "organize/OrganizeCandidates.h"
#include "organize/OrganizePlanner.h"
#include "scan/HomeLinks.h"
#include "scan/HomePlaces.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

QStringList gatheredPaths(const QList<OrganizeCandidate>& candidates)
{
    QStringList list;
    for (const OrganizeCandidate& candidate : candidates)
        list.append(candidate.path);
    return list;
}

// A home whose folders look like projects but are someone else's: the home itself holds a package.json
// and a dotfiles repository, Go's module cache holds a module with its own repository, two archive copies
// the catalog records (one of them the only project of a folder), and a virtual environment holding a
// package; beside them one real project.
class MappedHome : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.makeDir("Code");
        home.writeFile("package.json", "{}");
        home.writeFile(".git/HEAD", "ref: refs/heads/main\n");
        home.writeFile(".gitignore", "*\n");
        home.writeFile("go/pkg/mod/github.com/acme/widget@v1.2.0/go.mod", "module acme/widget\n");
        home.writeFile("go/pkg/mod/github.com/acme/widget@v1.2.0/.git/HEAD");
        home.makeDir("go/pkg/mod/github.com/acme/widget@v1.2.0/internal");
        home.writeFile("ArchiveDrive/p1/package.json", "{}");
        home.writeFile("ArchiveDrive/p1/.git/HEAD");
        home.writeFile("Backups/p2/Cargo.toml");
        home.writeFile("Backups/readme.txt");
        home.writeFile("tools/venv/pyvenv.cfg", "home = /usr/bin\n");
        home.writeFile("tools/venv/setup.py");
        home.writeFile("tools/venv/src/pkg/setup.py");
        home.writeFile("work/app/package.json", "{}");
        copies.set(
            { { HomeMap::Kind::archiveCopy, home.filePath("ArchiveDrive/p1"), "the archive copy of p1" },
                { HomeMap::Kind::archiveCopy, home.filePath("Backups/p2"), "the archive copy of p2" } });
    }

    HomeMap map() const
    {
        return HomeMap::of(
            home.path(), QProcessEnvironment::systemEnvironment(), { code() }, {}, HomePlaces::all());
    }

    QString code() const { return home.filePath("Code"); }

    QList<OrganizeCandidate> gather(const QStringList& found, const QStringList& manual = {}) const
    {
        return OrganizeCandidates::gather({ found, manual, { code() }, {} }, AgentHistoryIndex {}, map());
    }

    test::TempHome home;
    HomePlaces copies;
};

struct ElsewhereCase {
    const char* name;
    const char* path; // relative to the home; empty for the home itself
    bool manual = false;
};

class NeverGathered : public MappedHome, public testing::WithParamInterface<ElsewhereCase> { };

} // namespace

TEST_F(MappedHome, TheWalkFindsOnlyTheProjectNoOneElseAnswersFor)
{
    const QString work = home.filePath("work/app");
    EXPECT_EQ(HomeProjectFinder::find(map(), { code() }), QStringList { work });
    EXPECT_EQ(gatheredPaths(gather(HomeProjectFinder::find(map(), { code() }))), QStringList { work });
}

TEST_P(NeverGathered, NeitherFoundNorPickedByHand)
{
    const QString path = home.filePath(GetParam().path);
    const QList<OrganizeCandidate> candidates
        = GetParam().manual ? gather({}, { path }) : gather({ path, home.filePath("work/app") });
    EXPECT_EQ(gatheredPaths(candidates),
        GetParam().manual ? QStringList() : QStringList { home.filePath("work/app") });
}

INSTANTIATE_TEST_SUITE_P(OrganizeGathering, NeverGathered,
    testing::Values(ElsewhereCase { "the home holding a package json and a repository", "" },
        ElsewhereCase { "a module in Go's module cache", "go/pkg/mod/github.com/acme/widget@v1.2.0" },
        ElsewhereCase { "a folder in that module", "go/pkg/mod/github.com/acme/widget@v1.2.0/internal" },
        ElsewhereCase { "a module picked by hand", "go/pkg/mod/github.com/acme/widget@v1.2.0", true },
        ElsewhereCase { "an archive copy", "ArchiveDrive/p1" },
        ElsewhereCase { "an archive copy picked by hand", "ArchiveDrive/p1", true },
        ElsewhereCase { "a folder holding an archive copy", "Backups" },
        ElsewhereCase { "a folder holding an archive copy picked by hand", "Backups", true },
        ElsewhereCase { "a virtual environment", "tools/venv" },
        ElsewhereCase { "a package inside an environment", "tools/venv/src/pkg" }),
    [](const auto& info) { return test::caseName(info.param.name); });

// A dotfiles repository the home's configuration links into, from the top level and from hidden folders
// one and two levels down, and links the search passes by: one deeper, one in a cache, one elsewhere, one
// inside the repository, one into a sibling whose name starts the same.
TEST(OrganizeGathering, ARepositoryTheConfigurationLinksIntoNamesItsLinksAndStartsUnticked)
{
    test::TempHome home;
    const QString h = home.path();
    home.makeDir("Code");
    home.writeFile("dotfiles/.git/HEAD");
    for (const char* file : { "bashrc", "gitconfig", "condarc", "nvim/init.lua", "fish.fish" })
        home.writeFile(QString("dotfiles/") + file, "# mine\n");
    home.writeFile("dotfiles2/a", "other\n");
    home.writeFile("dotfiles2/.git/HEAD");
    home.makeSymlink(".bashrc", "dotfiles/bashrc");
    home.makeSymlink(".gitconfig", h + "/dotfiles/gitconfig");
    home.makeSymlink(".condarc", "dotfiles/condarc");
    home.makeSymlink(".config/nvim", "../dotfiles/nvim");
    home.makeSymlink(".config/fish/config.fish", h + "/dotfiles/fish.fish");
    home.makeSymlink(".config/deep/er/x", h + "/dotfiles/bashrc");
    home.makeSymlink(".cache/tool/link", h + "/dotfiles/bashrc");
    home.makeSymlink(".profile", "/etc/profile");
    home.makeSymlink("dotfiles/self", "bashrc");
    home.makeSymlink(".sibling", "dotfiles2/a");
    const HomeMap map = HomeMap::of(h, QProcessEnvironment::systemEnvironment(), { h + "/Code" });

    const QStringList expected { h + "/.bashrc", h + "/.condarc", h + "/.config/fish/config.fish",
        h + "/.config/nvim", h + "/.gitconfig" };
    EXPECT_EQ(HomeLinks::into(HomeLinks::find(map), h + "/dotfiles"), expected);
    const QList<OrganizeCandidate> candidates = OrganizeCandidates::gather(
        { { h + "/dotfiles", h + "/dotfiles2" }, {}, { h + "/Code" }, {} }, AgentHistoryIndex {}, map);
    ASSERT_EQ(gatheredPaths(candidates), QStringList({ h + "/dotfiles", h + "/dotfiles2" }));
    EXPECT_EQ(candidates[0].linkedFrom, expected);
    EXPECT_FALSE(OrganizePlanner::isPreselected(candidates[0], true)) << "scanned, but linked into";
    OrganizeCandidate byHand = candidates[0];
    byHand.isManual = true;
    EXPECT_FALSE(OrganizePlanner::isPreselected(byHand));
    EXPECT_EQ(candidates[1].linkedFrom, QStringList { h + "/.sibling" });
    EXPECT_TRUE(HomeLinks::find(map, 0).isEmpty()) << "no entry read past the budget";
}

// The user's folders kept in git: a documents folder named in the user's language that is a repository, and
// a repository of notes that holds the music folder user-dirs.dirs names. Neither is moved into the
// projects folder, found by the walk or picked by hand; the real project beside them is.
class UserFoldersInGit : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.makeDir("Code");
        home.writeFile(".config/user-dirs.dirs",
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"$HOME/notes/Music\"\n");
        home.writeFile("Dokumente/.git/HEAD", "ref: refs/heads/main\n");
        home.writeFile("Dokumente/steuer.pdf", "%PDF\n");
        home.writeFile("notes/.git/HEAD", "ref: refs/heads/main\n");
        home.writeFile("notes/Music/song.flac", "fLaC\n");
        home.writeFile("work/app/package.json", "{}");
    }

    test::TempHome home;
};

TEST_P(UserFoldersInGit, AreNeverGathered)
{
    const HomeMap map
        = HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), { home.filePath("Code") });
    const QString work = home.filePath("work/app");
    const QStringList userFolders { home.filePath("Dokumente"), home.filePath("notes") };
    const bool byHand = GetParam();
    const QStringList found
        = byHand ? QStringList { work } : HomeProjectFinder::find(map, { home.filePath("Code") });
    const QList<OrganizeCandidate> candidates = OrganizeCandidates::gather(
        { found, byHand ? userFolders : QStringList {}, { home.filePath("Code") }, {} }, AgentHistoryIndex {},
        map);

    EXPECT_EQ(gatheredPaths(candidates), QStringList { work });
    EXPECT_EQ(
        OrganizeCandidates::claimedElsewhere(map, home.filePath("Dokumente")), "it is your Documents folder");
    EXPECT_EQ(
        OrganizeCandidates::claimedElsewhere(map, home.filePath("notes")), "it holds your Music folder");
}

INSTANTIATE_TEST_SUITE_P(OrganizeGathering, UserFoldersInGit, testing::Bool(),
    [](const auto& info) { return info.param ? "PickedByHand" : "FoundByTheWalk"; });

// Environments hold their own absolute paths: those in the project (one level further in its visible
// folders too) and a virtualenvwrapper environment whose ".project" names it are named; a link to one, a
// folder that only looks like one by name, and one naming another project are not.
TEST_F(MappedHome, EachCandidateNamesTheEnvironmentsItsMoveBreaks)
{
    const QString app = home.filePath("work/app");
    home.writeFile("work/app/.venv/pyvenv.cfg", "home = /usr/bin\n");
    home.writeFile("work/app/backend/venv/pyvenv.cfg", "home = /usr/bin\n");
    home.makeDir("work/app/env/conda-meta");
    home.makeDir("work/app/node_modules/venv");
    home.makeDir("work/app/.cache/deep/conda-meta");
    home.makeSymlink("work/app/linked-env", home.filePath("tools/venv"));
    home.writeFile(".virtualenvs/app/.project", (app + "\n").toUtf8());
    home.writeFile(".virtualenvs/app/pyvenv.cfg", "home = /usr/bin\n");
    home.writeFile(".virtualenvs/other/.project", home.filePath("work/other").toUtf8());

    const QList<OrganizeCandidate> candidates = gather({ app });

    ASSERT_EQ(gatheredPaths(candidates), QStringList { app });
    EXPECT_EQ(candidates.constFirst().environments,
        (QStringList {
            home.filePath(".virtualenvs/app"), app + "/.venv", app + "/backend/venv", app + "/env" }));
}

// The folder the user chose for projects holds them already: they say so, and start unticked even as
// scanned projects. The home chosen as that folder holds everything, so it says nothing.
TEST_F(MappedHome, ProjectsInAChosenProjectsFolderAreNotScattered)
{
    const QString game = home.writeFile("GameDev/tanks/package.json", "{}").section('/', 0, -2);
    const QString app = home.filePath("work/app");
    const auto gathered = [&](const QStringList& chosen) {
        return OrganizeCandidates::gather(
            { { game, app }, {}, { code() }, {}, chosen }, AgentHistoryIndex {}, map());
    };

    const QList<OrganizeCandidate> inGameDev = gathered({ home.filePath("GameDev") });
    ASSERT_EQ(gatheredPaths(inGameDev), (QStringList { app, game }));
    EXPECT_EQ(inGameDev[1].projectsFolder, home.filePath("GameDev"));
    EXPECT_FALSE(OrganizePlanner::isPreselected(inGameDev[1], true));
    EXPECT_EQ(inGameDev[0].projectsFolder, std::nullopt);
    EXPECT_TRUE(OrganizePlanner::isPreselected(inGameDev[0], true));

    for (const OrganizeCandidate& candidate : gathered({ home.path() }))
        EXPECT_EQ(candidate.projectsFolder, std::nullopt) << candidate.path.toStdString();
}
