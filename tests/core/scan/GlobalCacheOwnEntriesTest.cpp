// Every cache of the table, at its place, linked to a folder of the home or to one outside it, with the
// user's files, a repository and a link planted among its tool's entries: clearing takes exactly the tool's
// entries, into the Trash of their disk, and putting them back gives the trees byte for byte.

#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"

#include "support/FullDisk.h"
#include "support/RefusedFacility.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace vellumtide;

namespace {

// The user's things planted in every cache's folder; none is any tool's.
void plantTheUsersThings(const QString& folder)
{
    // The photo folder and the tax file start with digits and a dot, much like gradle's own
    // "8.10.2", so a rule that claimed any entry beginning like a version would take them and fail
    // the test.
    QDir().mkpath(folder + "/2023.10 Photos");
    QDir().mkpath(folder + "/my-fork");
    for (const auto& [file, bytes] : { std::pair { "/2024.1 taxes.pdf", "%PDF-1.7\n" },
             std::pair { "/notes.md", "# mine\n" }, std::pair { "/2023.10 Photos/beach.jpg", "\xff\xd8\xff" },
             std::pair { "/my-fork/main.c", "int main(void) { return 0; }\n" } }) {
        // Goes out of scope at the end of each round, which closes the file and flushes it. The
        // git commands below read main.c from disk and depend on that.
        QFile out(folder + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const QString fork = folder + "/my-fork";
    // The three commands must run in this order, each one finished before the next, which
    // QProcess::execute ensures by waiting. The name and address given with -c let the commit
    // succeed on a machine where git has no user set up.
    for (const QStringList& arguments : { QStringList { "init", "-q" }, QStringList { "add", "." },
             QStringList { "-c", "user.name=u", "-c", "user.email=u@example.org", "commit", "-qm", "w" } })
        ASSERT_EQ(QProcess::execute("git", QStringList { "-C", fork } + arguments), 0);
    // Changes the file after the commit, so the repository holds work that exists nowhere in its
    // history and could not be recovered from it.
    QFile change(fork + "/main.c");
    ASSERT_TRUE(change.open(QIODevice::Append));
    change.write("// not committed\n");
}

void writeEntries(const QString& folder, const QStringList& entries)
{
    // An entry ending in '/' becomes an empty folder and any other a file. ASSERT macros leave the
    // function by a plain return, which is why this helper has to return void.
    for (const QString& entry : entries) {
        if (entry.endsWith('/')) {
            ASSERT_TRUE(QDir().mkpath(folder + "/" + entry));
            continue;
        }
        // Makes the parent folders first, because opening a file for writing doesn't create them.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + "/" + entry).path()));
        QFile out(folder + "/" + entry);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Maven's record of where a version's files came from, as its resolver writes it.
        if (entry.endsWith("/_remote.repositories")) {
            // Counts back from the end, so the depth of the group doesn't matter.
            // "junit/junit/4.13.2/_remote.repositories" gives "junit" and "4.13.2", hence the line
            // "junit-4.13.2.pom>central=", naming the file that lies beside it. The entry needs at
            // least an artifact and a version folder above the record.
            const QStringList parts = entry.split('/');
            out.write("#NOTE: This is a Maven Resolver internal implementation file, its format can be changed "
                      "without prior notice.\n#Wed Dec 16 13:08:00 UTC 2026\n"
                + (parts.at(parts.size() - 3) + "-" + parts.at(parts.size() - 2)).toUtf8() + ".pom>central=\n");
            continue;
        }
        // The entry's own path goes into the content, so no two of these files are alike and a
        // mix-up on putting back would show.
        out.write("the tool's " + entry.toUtf8());
    }
}

// Gives the original paths of what lies in a Trash, sorted, so that callers can compare without
// knowing the order of trashing. The second argument is for a Trash on another disk, whose top
// folder the reader is then told.
QStringList trashedIn(const QString& trash, const QByteArray& top = {})
{
    QStringList paths;
    for (const vellumtide::test::TrashEntry& entry : vellumtide::test::readTrash(trash, top)) {
        EXPECT_TRUE(entry.valid);
        paths << QString::fromUtf8(entry.originalPath);
    }
    paths.sort();
    return paths;
}

enum class Placing { inPlace, linkedInTheHome, linkedOutsideTheHome };

struct RowCase {
    std::string name;
    // Serves twice: as the id of the cache in the table and as its path relative to the home.
    QString id;
    QStringList own; // the tool's entries, by their top names first ("content-v2/index"); '/' ends a folder
    Placing placing = Placing::inPlace;
    // What goes, each on its own, where the cache goes by smaller units than its top entries.
    QStringList units = {};
};

class GlobalCacheOwnEntriesTest : public testing::TestWithParam<RowCase> { };

// Fills one cache with the tool's entries and the user's, lists it, clears it, looks into the
// Trash, puts everything back and compares the trees with their state before. The digests have to
// be taken after the last file is planted and before clearing.
TEST_P(GlobalCacheOwnEntriesTest, ClearingTakesOnlyTheToolsEntriesAndTheTrashGivesThemBack)
{
    const RowCase& param = GetParam();
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // The folder that really holds the files. In place it is the cache's own path; otherwise it is
    // the link's target, and the cache's path is only the link.
    QString folder = home.filePath(param.id);
    if (param.placing != Placing::inPlace) {
        // The target in the home lies one level down, in ".disk", because a folder made straight
        // in the home is left alone even with the cache's layout.
        folder = param.placing == Placing::linkedInTheHome ? home.filePath(".disk/cache")
                                                          : QFileInfo(outside.path()).canonicalFilePath() + "/cache";
        // The target is created before the link to it, and before anything is written.
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_FALSE(home.makeSymlink(param.id, folder).isEmpty());
    }
    writeEntries(folder, param.own);
    plantTheUsersThings(folder);
    // A link leading to the user's documents.
    home.writeFile("Documents/thesis.tex", "\\documentclass{article}\n");
    const QString linkName = "Documents";
    // QFile::link takes the target first. The link sits among the cache's entries and leads to the
    // thesis, so clearing that followed it would reach the user's documents.
    ASSERT_TRUE(QFile::link(home.filePath("Documents"), folder + "/" + linkName));
    // Entries are reported by their resolved paths, so the expected ones are built on the resolved
    // folder. This works only once the folder exists, as canonicalFilePath gives an empty string
    // otherwise.
    folder = QFileInfo(folder).canonicalFilePath();
    // The Trash is left out of the digest because clearing writes to it, and its folders may
    // remain after everything has been put back.
    const auto homeBefore = vellumtide::test::treeDigest(home.path(), { ".local/share/Trash" });
    const auto outsideBefore = vellumtide::test::treeDigest(outside.path());

    const QList<GlobalCacheEntry> listed = GlobalCacheCatalog::entries(home.path(), QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(listed.size(), 1);
    const GlobalCacheEntry& cache = listed.first();
    // The text after << is evaluated only when the check fails, and a failure means that leftAlone
    // holds a reason, so the dereference is sound.
    EXPECT_EQ(cache.leftAlone, std::nullopt) << qPrintable(*cache.leftAlone);
    QStringList expected;
    // Only the first part of each path counts, as a top entry goes as a whole:
    // "modules-2/files-2.1/a.jar" is expected as "modules-2" under the folder.
    for (const QString& entry : param.own)
        expected << folder + "/" + entry.section('/', 0, 0);
    // Units replace the top entries instead of joining them. For maven the list becomes the two
    // version folders, and "org" and "junit" themselves are not expected.
    if (!param.units.isEmpty()) {
        expected.clear();
        for (const QString& unit : param.units)
            expected << folder + "/" + unit;
    }
    // Two files under one top entry would give the same path twice. Sorting then fixes the order,
    // which the catalogue's own list has to match as well.
    expected.removeDuplicates();
    expected.sort();
    EXPECT_EQ(cache.ownEntries, expected);
    // The words name the first two of what stays, by name, and count the rest (the link, the repository and
    // the note), or name the link and the repository apart where a row's rule tells them from the rest.
    EXPECT_TRUE(cache.kept.startsWith(QStringLiteral("2023.10 Photos, 2024.1 taxes.pdf and ")))
        << qPrintable(cache.kept);

    const TrashOutcome outcome = GlobalCacheClearing::clear(listed, home.path());
    EXPECT_EQ(outcome.failures, QList<TrashFailure> {});
    // The outcome names the cache by its url, which is the link for a linked cache, while the
    // Trash checked next holds one item for each of its own entries.
    EXPECT_EQ(outcome.trashed, QStringList { cache.url });
    EXPECT_EQ(trashedIn(home.dataHome() + "/Trash"), expected);
    // The link has to survive as a link, and the file it leads to must still be there.
    EXPECT_TRUE(QFileInfo::exists(folder + "/my-fork/.git/HEAD"));
    EXPECT_TRUE(QFileInfo(folder + "/" + linkName).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Documents/thesis.tex")));

    // Has to come before the two digests below, which would otherwise see the tree without the
    // tool's entries.
    EXPECT_EQ(vellumtide::test::putBackEverything(home.dataHome() + "/Trash"), QStringList());
    EXPECT_EQ(vellumtide::test::treeDigest(home.path(), { ".local/share/Trash" }), homeBefore);
    EXPECT_EQ(vellumtide::test::treeDigest(outside.path()), outsideBefore);
}

// Crosses the fourteen caches with the three placings, which gives 42 cases. A new table row needs
// one line here and is then tested in each placing.
std::vector<RowCase> everyRowEveryPlace()
{
    // Each row lists entries in the tool's real layout. Maven alone sets units, and must write out
    // the placing before them because the fields are filled in order.
    const std::vector<RowCase> rows {
        { "xcode derived data", "Library/Developer/Xcode/DerivedData",
            { "ModuleCache.noindex/a.pcm", "MyApp-abcdefghijklmnopqrstuvwxyzab/Index.noindex/data" } },
        { "ios device support", "Library/Developer/Xcode/iOS DeviceSupport",
            { "17.0 (21A329)/Symbols/usr/lib/dyld", "iPhone14,2 17.0 (21A329) arm64e/Symbols/" } },
        { "watchos device support", "Library/Developer/Xcode/watchOS DeviceSupport",
            { "Watch6,1 10.0 (21R356)/Symbols/usr/lib/dyld" } },
        { "simulator caches", "Library/Developer/CoreSimulator/Caches", { "dyld/cache" } },
        { "homebrew", "Library/Caches/Homebrew",
            { "downloads/0a1b--wget-1.21.4.bottle.tar.gz", "api/formula.jws.json", "wget--1.21.4.bottle.tar.gz",
                ".cleaned", "portable-ruby-3.3.4.x86_64_linux.bottle.tar.gz" } },
        { "cocoapods", "Library/Caches/CocoaPods", { "Pods/Release/x.zip", "search_index.json" } },
        { "yarn", "Library/Caches/Yarn", { "v6/npm-left-pad-1.3.0/package.tgz" } },
        { "pip", "Library/Caches/pip", { "http/a/b", "http-v2/c", "wheels/d.whl", "selfcheck.json" } },
        { "pnpm", "Library/pnpm/store", { "v3/files/00/blob", "v10/index/ab" } },
        { "npm", ".npm/_cacache", { "content-v2/sha512/blob", "index-v5/aa/entry", "tmp/unpack" } },
        { "gradle", ".gradle/caches",
            { "modules-2/files-2.1/a.jar", "transforms-3/x/", "8.10.2/kotlin-dsl/k", "journal-1/file-access.bin",
                "jars-9/j.jar", "build-cache-1/c", "CACHEDIR.TAG", "user-id.txt", "user-id.txt.lock" } },
        { "cargo", ".cargo/registry",
            { "index/index.crates.io-6f17d22bba15001f/config.json", "cache/index.crates.io-6f17d22bba15001f/serde.crate",
                "src/index.crates.io-6f17d22bba15001f/serde-1.0.0/Cargo.toml", "CACHEDIR.TAG" } },
        { "maven", ".m2/repository",
            { "org/apache/maven/maven-core/3.9.6/maven-core-3.9.6.pom",
                "org/apache/maven/maven-core/3.9.6/_remote.repositories", "junit/junit/4.13.2/junit-4.13.2.pom",
                "junit/junit/4.13.2/_remote.repositories" },
            Placing::inPlace, { "junit/junit/4.13.2", "org/apache/maven/maven-core/3.9.6" } },
        { "go modules", "go/pkg/mod/cache", { "download/golang.org/x/mod/@v/list", "vcs/0a1b/HEAD", "lock" } },
    };
    std::vector<RowCase> cases;
    for (const auto& [placing, words] : { std::pair { Placing::inPlace, " in place" },
             std::pair { Placing::linkedInTheHome, " linked in the home" },
             std::pair { Placing::linkedOutsideTheHome, " linked outside the home" } })
        for (RowCase row : rows) {
            // Changes a copy, so the next placing starts from the plain name again. The added
            // words keep the names apart: "npm in place", "npm linked in the home".
            row.name += words;
            row.placing = placing;
            cases.push_back(row);
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryRow, GlobalCacheOwnEntriesTest, testing::ValuesIn(everyRowEveryPlace()),
    [](const testing::TestParamInfo<RowCase>& info) { return vellumtide::test::caseName(info.param.name); });

// A cache on another disk, linked or named by XDG_CACHE_HOME without a link: its own entries go into that
// disk's own Trash, never copied to the home's, and come back from it.
TEST(GlobalCacheOnAnotherDisk, IsClearedEntryByEntryIntoThatDisksTrash)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    vellumtide::test::FullDisk disk(16 * 1024 * 1024);
    // Mounting a disk may not be possible on the machine running the tests. Nothing below makes
    // sense without it, so the reason is handed to the skip macro.
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    // Each of the two caches gets one file of the user's beside the tool's entries: notes.md for
    // npm and the tax file for pip.
    writeEntries(disk.path(), { "npm/content-v2/blob", "npm/index-v5/entry", "npm/tmp/", "npm/notes.md",
                                  "xdg/pip/http/a", "xdg/pip/wheels/w.whl", "xdg/pip/2024.1 taxes.pdf" });
    ASSERT_FALSE(home.makeSymlink(".npm/_cacache", disk.filePath("npm")).isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Moves pip's place to "xdg/pip" on the disk without any link, while npm reaches the same disk
    // through one.
    environment.insert("XDG_CACHE_HOME", disk.filePath("xdg"));
    const auto before = vellumtide::test::treeDigest(disk.path());

    const QList<GlobalCacheEntry> listed = GlobalCacheCatalog::entries(home.path(), environment);
    ASSERT_EQ(listed.size(), 2);
    for (const GlobalCacheEntry& cache : listed)
        EXPECT_EQ(cache.leftAlone, std::nullopt) << qPrintable(*cache.leftAlone);
    // pip stands before npm in the table, so it comes first. With a single entry staying, the
    // words give its name and no count.
    EXPECT_EQ(listed.at(0).kept, "2024.1 taxes.pdf (not this cache's own)");
    EXPECT_EQ(listed.at(1).kept, "notes.md (not this cache's own)");

    // Clearing gets the same environment as the listing, since pip's place follows from the
    // variable in it.
    const TrashOutcome outcome = GlobalCacheClearing::clear(listed, home.path(), std::nullopt, {}, environment);
    EXPECT_EQ(outcome.failures, QList<TrashFailure> {});
    // The Trash at the top of a mounted disk carries the user's number: for user 1000 it is
    // ".Trash-1000".
    const QString trash = disk.filePath(QStringLiteral(".Trash-%1").arg(::getuid()));
    EXPECT_EQ(trashedIn(trash, QFile::encodeName(disk.path())),
        (QStringList { disk.filePath("npm/content-v2"), disk.filePath("npm/index-v5"), disk.filePath("npm/tmp"),
            disk.filePath("xdg/pip/http"), disk.filePath("xdg/pip/wheels") }));
    // No files folder in the home's Trash means that nothing was carried over from the other disk.
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + "/Trash/files"));
    EXPECT_TRUE(QFileInfo::exists(disk.filePath("npm/notes.md")));

    EXPECT_EQ(vellumtide::test::putBackEverything(trash, QFile::encodeName(disk.path())), QStringList());
    // The disk had no Trash folder when the first digest was taken, so the one made by clearing is
    // left out of the second.
    EXPECT_EQ(vellumtide::test::treeDigest(disk.path(), { QStringLiteral(".Trash-%1").arg(::getuid()) }), before);
}

// XDG_DATA_HOME set to the Documents folder puts the "pnpm store" among the user's slides: left alone in
// words, and nothing of it moves.
TEST(GlobalCacheInAUserFolder, IsLeftAloneInWordsAndKeepsEveryFile)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    // "v3/files" is pnpm's own layout, so the store would be recognized by its content. That it is
    // refused all the same shows that the place decides first.
    home.writeFile("Documents/pnpm/store/v3/files/00/blob", "pnpm's");
    home.writeFile("Documents/pnpm/store/Q3 slides.key", "the user's");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", home.filePath("Documents"));
    const auto before = vellumtide::test::treeDigest(home.filePath("Documents"));

    const QList<GlobalCacheEntry> listed = GlobalCacheCatalog::entries(home.path(), environment);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().leftAlone,
        QStringLiteral("Left alone: ~/Documents/pnpm/store lies in your Documents folder."));
    // A cache that is left alone offers nothing to clear, even though "v3" in it is the tool's.
    EXPECT_TRUE(listed.first().ownEntries.isEmpty());

    // The refused entry is handed over on purpose: clearing has to refuse it itself and not rely
    // on the caller to filter the list.
    const TrashOutcome outcome = GlobalCacheClearing::clear(listed, home.path(), std::nullopt, {}, environment);
    EXPECT_EQ(outcome.trashed, QStringList());
    // The refusal is reported as a failure for the cache's url, in the same words as the listing
    // gave, so both tell the user the same reason.
    EXPECT_EQ(outcome.failures, (QList<TrashFailure> { { listed.first().url, *listed.first().leftAlone } }));
    // The digest covers the whole Documents folder, so it shows any change to the slides or to
    // pnpm's blob.
    EXPECT_EQ(vellumtide::test::treeDigest(home.filePath("Documents")), before);
    EXPECT_EQ(trashedIn(home.dataHome() + "/Trash"), QStringList());
}

} // namespace
