/*
 * Exercises TrashService::trash and putBackEmptyFolder on real files in a temporary home: what
 * moves, what is refused because it resolves outside the root, how one failure leaves the rest of
 * a batch alone, and when a folder can return. Tests take their items through found, pass them
 * with a root, and compare the whole TrashOutcome before looking at the disk. The Steps hooks let
 * a test change the tree just before a move or replace the rename itself. A table of BatchCase
 * rows runs over one shared tree to cover duplicates, nesting, links and unusual spellings of
 * paths.
 */
#include "trash/TrashService.h"

#include "support/TrashHomeTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace vellumtide;

namespace {

// Where an item lies is judged before whether it exists: a missing item outside the root gets this
// line and not the next one.
const QString refused = "Refused: resolves outside the scanned folder";
// Also the line for a dangling link inside the root, and for an item that left earlier in the same
// batch, by itself or within its folder.
const QString gone = "No longer exists";

} // namespace

namespace vellumtide {
// Stands in the namespace of TrashOutcome because gtest finds printers by argument-dependent
// lookup; in the unnamed namespace it would be passed over and a failed comparison would not be
// readable.
void PrintTo(const TrashOutcome& outcome, std::ostream* os)
{
    *os << "trashed [" << outcome.trashed.join(", ").toStdString() << "] failures [";
    for (const TrashFailure& failure : outcome.failures)
        *os << failure.url.toStdString() << ": " << failure.message.toStdString() << "; ";
    *os << "]";
}
} // namespace vellumtide

namespace {

bool isLink(const QString& path)
{
    // Looks at the link itself. QFileInfo::exists follows links and is false for a dangling one,
    // so the checks below ask both.
    return QFileInfo(path).isSymLink();
}

// The items as a caller finds them right before the batch.
QList<TrashService::Item> found(const QStringList& urls)
{
    // All items are looked up before the batch starts. With "work/app/dist" given twice, both
    // entries are taken while the folder is still there, and the second one fails only during the
    // batch.
    QList<TrashService::Item> items;
    for (const QString& url : urls)
        items.append(TrashService::itemAt(url));
    return items;
}

// A fresh home with a scanned folder "work/app" and a folder "outside" next to it.
class TrashServiceTest : public test::TrashHomeTest {
protected:
    TrashServiceTest()
        : TrashHomeTest("work/app", "outside")
    {
    }

    // Joins the text as it is, so links in the path stay as spelled and results can be compared
    // with the same string.
    QString app(const QString& relative) const { return root + "/" + relative; }
    QString inTrash(const QString& name) const { return homeTrash() + "/files/" + name; }
    QString trashInfo(const QString& name) const
    {
        // A file that cannot be opened gives an empty string, which is how a test checks that no
        // info file is left.
        QFile info(homeTrash() + "/info/" + name + ".trashinfo");
        return info.open(QIODevice::ReadOnly) ? QString::fromUtf8(info.readAll()) : QString();
    }
};

TEST_F(TrashServiceTest, MovesItemsIntoTheHomeTrashWithTheirInfo)
{
    home.writeFile("work/app/node_modules/pkg/index.js", "x");
    home.writeFile("work/app/notes.txt", "y");
    const TrashOutcome outcome = TrashService::trash(found({ app("node_modules"), app("notes.txt") }), root);
    // The outcome lists items in the order they were given, so this comparison checks the order
    // too.
    EXPECT_EQ(outcome, (TrashOutcome { { app("node_modules"), app("notes.txt") }, {} }));
    EXPECT_FALSE(QFileInfo::exists(app("node_modules")));
    EXPECT_TRUE(QFileInfo::exists(inTrash("node_modules/pkg/index.js")));
    EXPECT_TRUE(QFileInfo::exists(inTrash("notes.txt")));
    // The record has to hold the original place, since that is where the item is to return.
    EXPECT_TRUE(trashInfo("node_modules").contains("Path=" + app("node_modules")));
}

TEST_F(TrashServiceTest, MakesAMissingDataHomeInsteadOfFilingIntoTheWorkingFolder)
{
    // The Trash now has no parent folder to be made in, so the service has to create the whole
    // path.
    ASSERT_TRUE(QDir(home.dataHome()).removeRecursively());
    QTemporaryDir workingFolder;
    const QString before = QDir::currentPath();
    // An empty working folder makes a stray relative path visible: anything filed there by mistake
    // would show up in the last check.
    QDir::setCurrent(workingFolder.path());
    // The working folder belongs to the whole process, so it is restored even when an ASSERT
    // returns early. Being declared after workingFolder, the guard runs before that folder is
    // removed.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    home.writeFile("work/app/build/out.o", "x");

    EXPECT_EQ(TrashService::trash(found({ app("build") }), root).trashed, QStringList { app("build") });
    EXPECT_TRUE(QFileInfo::exists(inTrash("build/out.o")));
    EXPECT_TRUE(QDir(workingFolder.path()).isEmpty());
}

TEST_F(TrashServiceTest, AnUnusableHomeTrashLeavesTheItemWhereItWas)
{
    home.writeFile("blocker");
    // "blocker" is a plain file, so no folder can be made below it and the Trash cannot be
    // created.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("blocker/share")));
    QTemporaryDir workingFolder;
    const QString before = QDir::currentPath();
    QDir::setCurrent(workingFolder.path());
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    home.writeFile("work/app/build/out.o", "x");

    const TrashOutcome outcome = TrashService::trash(found({ app("build") }), root);
    EXPECT_TRUE(outcome.trashed.isEmpty());
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures[0].message, "The Trash is not available");
    EXPECT_TRUE(QFileInfo::exists(app("build/out.o")));
    // With an empty Trash path, "files/build" and "info/build.trashinfo" would be relative and end
    // up in the working folder.
    EXPECT_FALSE(QFileInfo::exists(workingFolder.filePath("files/build")));
    EXPECT_FALSE(QFileInfo::exists(workingFolder.filePath("info/build.trashinfo")));
}

TEST_F(TrashServiceTest, RefusesAnItemWhoseFolderBecomesALinkOutsideBeforeTheMove)
{
    home.writeFile("work/app/cache/data", "inside");
    home.writeFile("outside/cache/data", "outside");
    TrashService::Steps steps;
    // Runs after found has looked the item up. The real folder is moved aside and a link to
    // "outside/cache", which also holds a "data", takes its place, so the unchanged path now leads
    // to a different file outside the root.
    steps.beforeMove = [&](const QString&) {
        ASSERT_TRUE(QFile::rename(app("cache"), app("cache-old")));
        ASSERT_TRUE(QFile::link(outside + "/cache", app("cache")));
    };
    // The item passed when it was looked up, so the refusal has to come from a check made at the
    // move. The empty third argument is the place for the advice function used in the next test.
    const TrashOutcome outcome = TrashService::trash(found({ app("cache/data") }), root, {}, steps);
    EXPECT_EQ(outcome, (TrashOutcome { {}, { { app("cache/data"), refused } } }));
    EXPECT_TRUE(QFileInfo::exists(outside + "/cache/data"));
    EXPECT_FALSE(QFileInfo::exists(inTrash("data")));
}

TEST_F(TrashServiceTest, APlatformFailureIsReportedPerItemAndTheRestStillMove)
{
    home.writeFile("work/app/a");
    home.writeFile("work/app/locked");
    home.writeFile("work/app/b");
    TrashService::Steps steps;
    // Returns an error number. No return type is declared, so both returns must have the same
    // type.
    steps.rename = [](int from, const char* name, int to, const char* newName) {
        // Wrapped in a QByteArray to compare the text; comparing the bare pointers would not.
        if (QByteArray(name) == "locked") return EACCES;
        return TrashService::renameIntoTrash(from, name, to, newName);
    };
    const QStringList urls { app("a"), app("locked"), app("b") };
    // Looks the items up anew on each call, because "a" and "b" are new files in the second round.
    const auto items = [&urls] { return found(urls); };

    EXPECT_EQ(TrashService::trash(items(), root, {}, steps),
        (TrashOutcome { { app("a"), app("b") }, { { app("locked"), "Permission denied" } } }));
    // "locked" never left, so only the two that moved are written again. Their names are already
    // taken in the Trash by the first round, yet they must move again.
    home.writeFile("work/app/a");
    home.writeFile("work/app/b");
    // Receives the failure's code and its system text, and what it returns becomes the message;
    // other codes keep their description.
    const auto advice = [](const TrashService::MoveError& error) {
        return error.code == EACCES ? QString("Quit the application first") : error.description;
    };
    EXPECT_EQ(TrashService::trash(items(), root, advice, steps),
        (TrashOutcome { { app("a"), app("b") }, { { app("locked"), "Quit the application first" } } }));
    EXPECT_TRUE(QFileInfo::exists(app("locked")));
}

// One batch over a small tree: which URLs move and which fail with what, in the caller's order.
struct BatchCase {
    // Used unchanged as the gtest suffix, so it may hold only letters, digits and underscores.
    const char* name;
    QStringList urls; // relative to the home folder
    const char* root; // relative to the home folder
    QStringList trashed; // relative to the home folder
    QList<QPair<QString, QString>> failures; // relative URL, message
    QStringList remaining; // must still exist afterwards (links as links)
};

// Keeps gtest from describing a row by its raw bytes.
void PrintTo(const BatchCase& batch, std::ostream* os)
{
    *os << batch.name;
}

// WithParamInterface is used because TestWithParam would bring in a second testing::Test base next
// to the one from TrashServiceTest.
class TrashBatchTest : public TrashServiceTest, public ::testing::WithParamInterface<BatchCase> {
protected:
    void SetUp() override
    {
        TrashServiceTest::SetUp();
        home.writeFile("work/app/dist/bundle.js", "x");
        home.writeFile("work/app/dist/maps/bundle.js.map", "x");
        home.writeFile("work/app/target/debug/bin", "x");
        // The path starts with the same characters as the root "work/app", so a check by bare text
        // prefix would wrongly take it for an item inside.
        home.writeFile("work/app-old/dist/old.js", "x");
        home.writeFile("outside/secret", "x");
        // A relative target counts from the link's own folder: from "work/app", "../.." is the
        // home, so this reaches "outside".
        home.makeSymlink("work/app/to-outside", "../../outside");
        home.makeSymlink("work/app/to-dist", "dist");
        home.makeSymlink("work/app/dangling", "nowhere");
        home.makeSymlink("work/app-link", "app");
    }
};

TEST_P(TrashBatchTest, Outcome)
{
    const BatchCase& batch = GetParam();
    // Spelled out, not through filePath(), which would drop "..".
    const auto absolute = [&](const QString& relative) { return home.path() + "/" + relative; };
    QStringList urls;
    for (const QString& url : batch.urls)
        urls.append(absolute(url));
    // Built from the same spellings as the input, since the outcome is expected to name items as
    // the caller wrote them, with ".." or a trailing slash kept.
    TrashOutcome expected;
    for (const QString& url : batch.trashed)
        expected.trashed.append(absolute(url));
    for (const auto& [url, message] : batch.failures)
        expected.failures.append({ absolute(url), message });

    EXPECT_EQ(TrashService::trash(found(urls), absolute(batch.root)), expected);
    for (const QString& url : batch.remaining) {
        const QString path = home.filePath(url);
        // The second half accepts "work/app/dangling", which is present as a link although
        // exists() is false.
        EXPECT_TRUE(QFileInfo::exists(path) || isLink(path)) << path;
    }
    for (const QString& url : batch.trashed)
        EXPECT_FALSE(QFileInfo::exists(absolute(url)) || isLink(absolute(url))) << url;
}

// In "InnerBeforeOuterOnlyOuterMoves" the inner folder is listed first and still reported gone,
// because the outer one takes it along. "work/app/dist/../../../outside/secret" climbs from dist
// to app, to work, to the home, and so ends outside the root, while "work/app/target/../dist"
// stays within it. With "work/app-link" as root, items spelled through the link or through
// "work/app" both count as inside.
INSTANTIATE_TEST_SUITE_P(Cases, TrashBatchTest,
    ::testing::Values(BatchCase { "EmptyList", {}, "work/app", {}, {}, {} },
        BatchCase { "SameUrlTwice", { "work/app/dist", "work/app/dist" }, "work/app", { "work/app/dist" },
            { { "work/app/dist", gone } }, {} },
        BatchCase { "InnerAfterOuter", { "work/app/dist", "work/app/dist/maps" }, "work/app",
            { "work/app/dist" }, { { "work/app/dist/maps", gone } }, {} },
        BatchCase { "InnerBeforeOuterOnlyOuterMoves", { "work/app/dist/maps", "work/app/dist" }, "work/app",
            { "work/app/dist" }, { { "work/app/dist/maps", gone } }, {} },
        BatchCase { "LinkOutsideIsRefused", { "work/app/to-outside", "work/app/to-outside/secret" },
            "work/app", {}, { { "work/app/to-outside", refused }, { "work/app/to-outside/secret", refused } },
            { "work/app/to-outside", "outside/secret" } },
        BatchCase { "LinkInsideMovesItself", { "work/app/to-dist" }, "work/app", { "work/app/to-dist" }, {},
            { "work/app/dist/bundle.js" } },
        BatchCase { "DotDotClimbingOutIsRefused", { "work/app/dist/../../../outside/secret" }, "work/app", {},
            { { "work/app/dist/../../../outside/secret", refused } }, { "outside/secret" } },
        BatchCase { "DotDotStayingInsideMoves", { "work/app/target/../dist" }, "work/app",
            { "work/app/target/../dist" }, {}, { "work/app/target/debug/bin" } },
        BatchCase {
            "TheRootItselfMoves", { "work/app" }, "work/app", { "work/app" }, {}, { "outside/secret" } },
        BatchCase { "SiblingWithTheRootsNameAsPrefixIsRefused", { "work/app-old/dist" }, "work/app", {},
            { { "work/app-old/dist", refused } }, { "work/app-old/dist/old.js" } },
        BatchCase { "DanglingLinkNoLongerExists", { "work/app/dangling" }, "work/app", {},
            { { "work/app/dangling", gone } }, { "work/app/dangling" } },
        BatchCase { "MissingItemOutsideIsRefused", { "outside/missing" }, "work/app", {},
            { { "outside/missing", refused } }, {} },
        BatchCase { "MissingRootRefusesAllButItsOwnPaths", { "work/gone/dist", "work/app/dist" }, "work/gone",
            {}, { { "work/gone/dist", gone }, { "work/app/dist", refused } }, { "work/app/dist/bundle.js" } },
        BatchCase { "RootThroughALinkAcceptsBothSpellings", { "work/app-link/dist", "work/app/target" },
            "work/app-link", { "work/app-link/dist", "work/app/target" }, {}, {} },
        BatchCase {
            "RootWithTrailingSlash", { "work/app/target/" }, "work/app/", { "work/app/target/" }, {}, {} }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST_F(TrashServiceTest, AnEmptyFolderComesBackOutOfTheTrashOnlyToAFreePlace)
{
    const QString build = home.makeDir("work/app/build");
    // A text means the folder was not put back and says why; std::nullopt means it was.
    EXPECT_EQ(TrashService::putBackEmptyFolder(build), "it is not in the Trash");
    ASSERT_TRUE(TrashService::trash(found({ build }), root).failures.isEmpty());
    // Writing this file makes the build folder anew, so the place is taken when the old one is
    // asked back.
    home.writeFile("work/app/build/made-since", "z");

    EXPECT_EQ(TrashService::putBackEmptyFolder(build), "File exists") << "never over what is there now";
    // A refused return leaves the folder in the Trash, so the later attempt can still succeed.
    EXPECT_TRUE(QFileInfo::exists(inTrash("build")));
    EXPECT_TRUE(QFileInfo::exists(app("build/made-since")));

    // Frees the place, which is all the next attempt needs.
    ASSERT_TRUE(QDir(build).removeRecursively());
    EXPECT_EQ(TrashService::putBackEmptyFolder(build), std::nullopt);
    EXPECT_TRUE(QFileInfo(build).isDir());
    EXPECT_FALSE(QFileInfo::exists(inTrash("build")));
    EXPECT_EQ(trashInfo("build"), QString()) << "no info file left without its item";
}

// A batch stopped between writing its records and moving its items leaves records that name nothing: the
// folder that did go still comes back.
TEST_F(TrashServiceTest, ARecordWithoutItsItemDoesNotHideTheFolderToPutBack)
{
    const QString build = home.makeDir("work/app/build");
    ASSERT_TRUE(TrashService::trash(found({ build }), root).failures.isEmpty());
    // The path is made relative because writeFile counts from the home. The record names the same
    // folder with a far later date, so a search that simply took the newest would choose it and
    // find no "build.2" in files.
    home.writeFile(QDir(home.path()).relativeFilePath(home.dataHome() + "/Trash/info/build.2.trashinfo"),
        "[Trash Info]\nPath=" + QFile::encodeName(build) + "\nDeletionDate=2999-01-01T00:00:00\n");

    // Succeeds only if the record without an item is passed over in favour of the one whose folder
    // is there.
    EXPECT_EQ(TrashService::putBackEmptyFolder(build), std::nullopt);
    EXPECT_TRUE(QFileInfo(build).isDir());
    EXPECT_FALSE(QFileInfo::exists(inTrash("build")));
}

} // namespace
