/*
 * Runs DirectoryWalker over real folder trees and checks both of its outputs: the events sent
 * during the walk and the result returned at its end. The fixture's helpers collect the two into
 * one Walk, then turn absolute paths into sorted ones relative to the root, so that expectations
 * don't depend on the order of a directory listing. Most tests set up a tree, walk it once and
 * compare projects and candidates. Others replace the opener, act from within the event callback
 * or stop the walk, to pin down what happens when folders can't be read, vanish or are no longer
 * wanted.
 */
#include "scan/HomeMap.h"
#include "scan/DirectoryWalker.h"
#include "git/CanonicalURL.h"

#include "support/FixtureTree.h"
#include "support/RefusingOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <stop_token>
#include <sys/stat.h>
#include <vector>

using namespace vellumtide;
using testsupport::makeSymlink;
using testsupport::makeTree;

namespace {

// One walk's outcome. Events stand in the order they were sent, and the result has no value when
// the walk was stopped, so tests that stop it must not use the helpers that read the result.
struct Walk {
    std::vector<ScanEvent> events;
    std::optional<DirectoryWalker::WalkResult> result;

    QStringList progressPaths() const
    {
        QStringList paths;
        for (const auto& event : events)
            if (const auto* progress = std::get_if<ScanEvents::Progress>(&event))
                paths.append(progress->currentPath);
        return paths;
    }
    QList<Project> discovered() const
    {
        QList<Project> projects;
        for (const auto& event : events)
            if (const auto* found = std::get_if<ScanEvents::ProjectDiscovered>(&event))
                projects.append(found->project);
        return projects;
    }
};

using testsupport::refusing;

class DirectoryWalkerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Resolved because the temporary directory may itself be reached through a link, while the
    // walker reports canonical paths. It is initialised from dir, so it must stay declared after
    // it.
    QString root = QDir::cleanPath(canonicalURL(dir.path()));

    // An empty path gives the root without a trailing slash, matching how the walker writes the
    // root project's path.
    QString at(const QString& relative) const { return relative.isEmpty() ? root : root + "/" + relative; }

    Walk walk(const ScanOptions& options = {}, const DirectoryOpener& opener = {}) const
    {
        return walkFrom(root, options, opener);
    }

    // Separate from walk() so that a test can start at another spelling of the root, such as a
    // link to it.
    static Walk walkFrom(
        const QString& from, const ScanOptions& options = {}, const DirectoryOpener& opener = {})
    {
        Walk run;
        DirectoryWalker walker(
            from, options, [&run](const ScanEvent& event) { run.events.push_back(event); }, opener);
        // A default token has no stop source behind it, so no stop can be requested during this
        // walk.
        run.result = walker.run(std::stop_token {});
        return run;
    }

    // The root itself comes out as an empty string, since nothing is left after its prefix. For
    // "<root>/a/b" the prefix and its slash are cut, leaving "a/b". Sorting hides the order of
    // discovery, which tests must check on the result directly.
    QStringList projectPaths(const Walk& run) const
    {
        QStringList paths;
        for (const Project& project : run.result->projects)
            paths.append(project.url.mid(root.size() + 1));
        paths.sort();
        return paths;
    }

    // Returns a reference into the given Walk, which must outlive it. A missing project is
    // reported with ADD_FAILURE because the ASSERT macros return without a value; the static empty
    // project then gives the reference something to refer to.
    const Project& project(const Walk& run, const QString& relative) const
    {
        for (const Project& project : run.result->projects)
            if (project.url == at(relative)) return project;
        ADD_FAILURE() << "no project at " << relative;
        static const Project none;
        return none;
    }

    // A project without an entry gives an empty list, just as one with no candidates does; a path
    // that is no project fails the test through project().
    QStringList candidates(const Walk& run, const QString& relative) const
    {
        QStringList relatives;
        for (const QString& path : run.result->candidatesByProject.value(project(run, relative).id))
            relatives.append(path.mid(root.size() + 1));
        relatives.sort();
        return relatives;
    }
};

TEST_F(DirectoryWalkerTest, RootProjectComesFirstAfterItsProgress)
{
    makeTree(root, { "package.json", "src/" });
    // Lies beside the temporary directory, not in it, so QTemporaryDir won't delete it. It is
    // removed right after the walk, before an assertion can leave the test early.
    const QString link = dir.path() + "-link";
    makeSymlink(root, link);
    const Walk run = walkFrom(link);
    QFile::remove(link);

    ASSERT_TRUE(run.result);
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(std::get<ScanEvents::Progress>(run.events[0]).currentPath, root);
    const Project& found = std::get<ScanEvents::ProjectDiscovered>(run.events[1]).project;
    EXPECT_EQ(found.url, root);
    EXPECT_EQ(found.name, QDir(root).dirName());
    EXPECT_EQ(run.result->projects, QList<Project> { found });
}

// Sorting goes by character code, hence ".git", then "Cargo.toml", then "package.json". The Xcode
// project marks b as a project but is neither searched for the package.json inside it nor listed
// as a candidate.
TEST_F(DirectoryWalkerTest, MarkersAreSortedAndXcodeProjectsNeverEntered)
{
    makeTree(root, { "a/package.json", "a/Cargo.toml", "a/.git/", "b/App.xcodeproj/inner/package.json" });
    const Walk run = walk();
    EXPECT_EQ(project(run, "a").markers, (QStringList { ".git", "Cargo.toml", "package.json" }));
    EXPECT_EQ(project(run, "b").markers, QStringList { "App.xcodeproj" });
    EXPECT_EQ(projectPaths(run), (QStringList { "a", "b" }));
    EXPECT_TRUE(candidates(run, "b").isEmpty());
}

TEST_F(DirectoryWalkerTest, NestedProjectsShareTheEnclosingRepository)
{
    makeTree(root,
        { "mono/.git/", "mono/package.json", "mono/src/", "mono/node_modules/x/package.json",
            "mono/packages/web/package.json", "mono/packages/web/dist/", "mono/packages/lib/node_modules/",
            "mono/packages/lib/build/" });
    // The package.json below node_modules must not become a project: a matched folder is a
    // candidate and is not searched further. packages/lib is missing from mono's candidates
    // because it is neither a direct subfolder nor a match, though its own matches are listed.
    const Walk run = walk();
    EXPECT_EQ(projectPaths(run), (QStringList { "mono", "mono/packages/web" }));
    const Project& mono = project(run, "mono");
    const Project& web = project(run, "mono/packages/web");
    EXPECT_EQ(mono.gitRepoURL, at("mono"));
    EXPECT_EQ(mono.parentProjectID, std::nullopt);
    EXPECT_EQ(web.gitRepoURL, at("mono"));
    EXPECT_EQ(web.parentProjectID, mono.id);
    EXPECT_FALSE(web.isRepositoryRoot());
    // Direct subfolders are candidates matched or not; deeper matches in plain folders belong to the
    // enclosing project; a nested project keeps its own.
    EXPECT_EQ(candidates(run, "mono"),
        (QStringList { "mono/node_modules", "mono/packages", "mono/packages/lib/build",
            "mono/packages/lib/node_modules", "mono/src" }));
    EXPECT_EQ(candidates(run, "mono/packages/web"), QStringList { "mono/packages/web/dist" });
    EXPECT_EQ(run.result->projects.first().id, mono.id);
}

// Here .git is a plain file, as in a linked worktree, and counts for the folder and for projects
// below it just as a .git folder does.
TEST_F(DirectoryWalkerTest, GitFileMarksTheRepositoryFolder)
{
    makeTree(root, { "wt/.git", "wt/app/package.json" });
    const Walk run = walk();
    EXPECT_EQ(project(run, "wt").gitRepoURL, at("wt"));
    EXPECT_EQ(project(run, "wt/app").gitRepoURL, at("wt"));
}

// Without any marker, node_modules and .venv alone make their holder a project. build and dist
// don't do so for loose/other, nor do they pass to loose: a bare project takes only its own strong
// matches, and not even its plain subfolder other.
TEST_F(DirectoryWalkerTest, BareHolderOfHighTierFoldersOutsideProjects)
{
    makeTree(root,
        { "loose/node_modules/a/package.json", "loose/.venv/", "loose/other/build/x/package.json",
            "loose/other/dist/" });
    const Walk run = walk();
    EXPECT_EQ(projectPaths(run), QStringList { "loose" });
    const Project& bare = project(run, "loose");
    EXPECT_TRUE(bare.markers.isEmpty());
    EXPECT_EQ(bare.parentProjectID, std::nullopt);
    EXPECT_EQ(candidates(run, "loose"), (QStringList { "loose/.venv", "loose/node_modules" }));
}

// The twelfth folder is still read, so its marker makes it a project and its subfolders become
// candidates. src would be the thirteenth, so the package.json inside it is not found.
TEST_F(DirectoryWalkerTest, DepthTwelveIsListedButNotDescended)
{
    QString deep;
    for (int depth = 1; depth <= 12; ++depth)
        deep += QString("d%1/").arg(depth);
    makeTree(root, { deep + "package.json", deep + "src/package.json", deep + "node_modules/" });
    const Walk run = walk();
    EXPECT_EQ(projectPaths(run), QStringList { deep.chopped(1) });
    EXPECT_EQ(candidates(run, deep.chopped(1)), (QStringList { deep + "node_modules", deep + "src" }));
}

TEST_F(DirectoryWalkerTest, AlwaysSkippedNamesAndMarkerFoldersAreNeverEntered)
{
    makeTree(root,
        { "p/package.json", "p/Library/x/package.json", "p/.local/", "p/.Trash/",
            "q/package.json/inner/Cargo.toml", "Library/r/package.json" });
    const Walk run = walk();
    EXPECT_EQ(projectPaths(run), (QStringList { "p", "q" }));
    EXPECT_TRUE(candidates(run, "p").isEmpty());
    EXPECT_EQ(project(run, "q").markers, QStringList { "package.json" });
}

// The links cover a project elsewhere, a file under a matching name, and two loops, one to p
// itself and one to the root. Following a loop would repeat the same folders until the depth
// limit, and listing a link would offer something that stands for data elsewhere.
TEST_F(DirectoryWalkerTest, SymbolicLinksAreNeverFollowed)
{
    makeTree(root, { "real/package.json", "p/Cargo.toml" });
    makeSymlink(at("real"), at("p/linked"));
    makeSymlink(at("real/package.json"), at("p/node_modules"));
    makeSymlink(at("p"), at("p/loop"));
    makeSymlink(root, at("up"));
    const Walk run = walk();
    EXPECT_EQ(projectPaths(run), (QStringList { "p", "real" }));
    EXPECT_TRUE(candidates(run, "p").isEmpty());
}

// The skips apply outside projects: Movies, hidden folders, .localized folders and packages in the
// home yield nothing, and .venv doesn't turn the home into a bare project. Inside proj the same
// names Movies and Tool.app are ordinary candidates.
TEST_F(DirectoryWalkerTest, HomeOptionsSkipDesktopFoldersHiddenFoldersAndPackages)
{
    makeTree(root,
        { "Movies/m/package.json", "proj/package.json", "proj/Movies/", "proj/Tool.app/", ".venv/",
            ".config/c/package.json", "Old.localized/o/package.json", "Tool.app/t/package.json",
            "code/x/package.json" });
    const Walk run = walk(ScanOptions::of(root, HomeMap::of(root, {}, {})));
    EXPECT_EQ(projectPaths(run), (QStringList { "code/x", "proj" }));
    EXPECT_EQ(candidates(run, "proj"), (QStringList { "proj/Movies", "proj/Tool.app" }));
}

// The counterpart with default options: the same .venv now makes the root a bare project, and
// Tool.app is entered.
TEST_F(DirectoryWalkerTest, WithoutHomeOptionsHiddenHighTierFolderMakesBareProject)
{
    makeTree(root, { ".venv/", "Tool.app/t/package.json" });
    const Walk run = walk();
    EXPECT_EQ(projectPaths(run), (QStringList { "", "Tool.app/t" }));
    EXPECT_EQ(candidates(run, ""), QStringList { ".venv" });
}

TEST_F(DirectoryWalkerTest, ShellToolFolderReachedThroughLinkIsSkipped)
{
    makeTree(root, { "realdev/flutter/package.json", "realdev/bin/", "code/x/package.json" });
    makeSymlink(at("realdev"), at("dev"));
    QFile profile(at(".zshrc"));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // The PATH entry names dev/bin through the link, yet the path to skip is realdev, the resolved
    // folder above bin. This is why the flutter project beside bin goes unreported.
    profile.write("export PATH=\"$HOME/dev/bin:$PATH\"\n");
    // Closed before the options are computed, so that the buffered text is in the file when the
    // profile is read.
    profile.close();

    const ScanOptions options = ScanOptions::of(root, HomeMap::of(root, {}, {}));
    EXPECT_TRUE(options.skippedPaths.contains(at("realdev")));
    EXPECT_FALSE(options.skippedPaths.contains(at("code")));
    EXPECT_EQ(projectPaths(walk(options)), QStringList { "code/x" });
}

TEST_F(DirectoryWalkerTest, OddNamesSurviveAndLossyNamesAreLeftOut)
{
    const QString newline = QString::fromUtf8("line\nbreak");
    const QString unicode = QString::fromUtf8("caf\u00e9 \u2603");
    makeTree(root, { newline + "/package.json", unicode + "/go.mod", "plain/pyproject.toml" });
    // Created from raw bytes, which text cannot express.
    const QByteArray lossy = QFile::encodeName(root) + "/bad\xff\xfename";
    // These bytes are not valid UTF-8, so decoding them to text and encoding again would not give
    // the same name back. The package.json further in would show up as a project if the folder
    // were entered under a changed name.
    ASSERT_EQ(::mkdir(lossy.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((lossy + "/inner").constData(), 0755), 0);
    FILE* marker = ::fopen((lossy + "/inner/package.json").constData(), "w");
    ASSERT_NE(marker, nullptr);
    ::fclose(marker);

    const Walk run = walk();
    EXPECT_EQ(projectPaths(run), (QStringList { unicode, newline, "plain" }));
    EXPECT_EQ(project(run, newline).name, newline);
}

TEST_F(DirectoryWalkerTest, UnreadableFolderIsLeftOutButCounted)
{
    makeTree(root, { "locked/p/package.json", "open/package.json" });
    for (int i = 0; i < 30; ++i)
        makeTree(root, { QString("open/f%1/").arg(i) });
    // Were the refused folder not counted, only 32 would be entered and a single progress sent.
    const Walk run = walk({}, refusing({ "locked" }));
    EXPECT_EQ(projectPaths(run), QStringList { "open" });
    // root, locked, open and its 30 folders: the 33rd folder entered sends the second progress.
    EXPECT_EQ(run.progressPaths().size(), 2);
}

// Progress falls on folders 1, 33 and 65; the fourth would need a 97th folder.
TEST_F(DirectoryWalkerTest, ProgressForEvery32ndFolderStartingWithTheFirst)
{
    for (int i = 0; i < 69; ++i)
        makeTree(root, { QString("f%1/").arg(i, 2, 10, QChar('0')) });
    const Walk run = walk(); // 70 folders with the root
    const QStringList progress = run.progressPaths();
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress.first(), root);
}

// A root that can't be opened is not a stop: the result has a value and is merely empty. The root
// is refused by its full path, unlike "locked" above, which goes by its bare name.
TEST_F(DirectoryWalkerTest, RefusedRootGivesOnlyItsProgress)
{
    const Walk run = walk({}, refusing({ QFile::encodeName(root) }));
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.result->projects.isEmpty());
    EXPECT_EQ(run.progressPaths(), QStringList { root });
    EXPECT_EQ(run.events.size(), 1u);
}

// The callback runs during the walk and deletes the tree as soon as the root is reported. The
// folders still waiting can then no longer be opened, so neither Cargo.toml nor go.mod adds a
// project, and the one already found is kept.
TEST_F(DirectoryWalkerTest, RootVanishingMidWalkEndsQuietly)
{
    makeTree(root, { "package.json", "a/b/Cargo.toml", "c/go.mod" });
    Walk run;
    DirectoryWalker walker(root, {}, [&](const ScanEvent& event) {
        run.events.push_back(event);
        if (std::holds_alternative<ScanEvents::ProjectDiscovered>(event)) QDir(root).removeRecursively();
    });
    run.result = walker.run(std::stop_token {});
    ASSERT_TRUE(run.result);
    EXPECT_EQ(projectPaths(run), QStringList { "" });
}

// The stop is requested from within the callback, so it takes effect at a known point. The walk
// then returns no value instead of a partial result, and which of the three projects came first is
// left open.
TEST_F(DirectoryWalkerTest, StopEndsTheWalkAtTheNextFolder)
{
    makeTree(root, { "a/package.json", "b/package.json", "c/package.json" });
    std::stop_source source;
    std::vector<ScanEvent> events;
    DirectoryWalker walker(root, {}, [&](const ScanEvent& event) {
        events.push_back(event);
        if (std::holds_alternative<ScanEvents::ProjectDiscovered>(event)) source.request_stop();
    });
    EXPECT_FALSE(walker.run(source.get_token()).has_value());
    // The root's progress and the first project; no folder is entered after the stop.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ScanEvents::ProjectDiscovered>(events.back()));
}

} // namespace
