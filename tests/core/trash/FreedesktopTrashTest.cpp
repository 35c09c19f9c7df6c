/*
 * Tests the move of scanned items into a freedesktop.org Trash, in the home or on the item's own
 * volume. An item is a path with the file identity taken at the scan; the service writes an info
 * file for it, renames it into "files" and reports it as trashed or as a failure with a message.
 * Hooks in TrashService::Steps let a test change the disk at a chosen moment, such as between the
 * last check and the rename. Results are read back from the info files and, by raw bytes, from the
 * moved content. Tests that need another file system mount one and depend on the machine allowing
 * it.
 */
#include "trash/TrashService.h"

#include "scan/SizeCalculator.h"
#include "support/ExfatDrive.h"
#include "support/FullDisk.h"
#include "support/RefusedFacility.h"
#include "support/TestNames.h"
#include "support/TrashHomeTest.h"
#include "support/TrashInfoReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vellumtide;
using vellumtide::test::FullDisk;
using vellumtide::test::readTrash;
using vellumtide::test::TrashEntry;

namespace {

// These texts are compared in full with the messages the service reports, so a new wording there
// has to be made here as well.
const QString refusedOutside = "Refused: resolves outside the scanned folder";
const QString noLongerExists = "No longer exists";
const QString changed = "Not moved: the folder changed since the scan";

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Makes one level only. An existing folder gives false with errno at EEXIST, which the test with
// the swapping thread relies on.
bool makeFolder(const QByteArray& path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

bool writeFile(const QByteArray& path, const QByteArray& contents)
{
    FILE* file = std::fopen(path.constData(), "wb");
    if (file == nullptr) return false;
    const bool written
        = std::fwrite(contents.constData(), 1, contents.size(), file) == size_t(contents.size());
    // Buffered bytes may reach the disk only at fclose, so its result counts too; it comes first
    // in the condition so that the file is closed even after a short write.
    return std::fclose(file) == 0 && written;
}

// Read by raw bytes: a name that is not UTF-8 does not survive a trip through QString.
QByteArray readFile(const QByteArray& path)
{
    FILE* file = std::fopen(path.constData(), "rb");
    // A file that can't be opened reads as empty, so comparing with a non-empty text also proves
    // that the file is there.
    if (file == nullptr) return {};
    QByteArray contents;
    char buffer[4096];
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        contents.append(buffer, qsizetype(count));
    std::fclose(file);
    return contents;
}

// Uses lstat, so a link counts as existing even when its target is gone.
bool exists(const QByteArray& path)
{
    struct stat info { };
    return ::lstat(path.constData(), &info) == 0;
}

// Keeps the set-id and sticky bits along with the usual nine. A missing path gives 0, which no
// expected mode here equals.
mode_t permissions(const QString& path)
{
    struct stat info { };
    return ::lstat(native(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The valid entries of a Trash folder.
std::vector<TrashEntry> validEntries(const QString& trashFolder, const QByteArray& topFolder = {})
{
    // topFolder is what a relative Path in an info file counts from; the home Trash needs none.
    std::vector<TrashEntry> entries = readTrash(trashFolder, topFolder);
    std::erase_if(entries, [](const TrashEntry& entry) { return !entry.valid; });
    return entries;
}

// A fresh home with the scanned folder "work/app" and a folder "outside" next to it.
class FreedesktopTrashTest : public test::TrashHomeTest {
protected:
    FreedesktopTrashTest()
        : TrashHomeTest("work/app", "outside")
    {
    }

    // A folder `name` (raw bytes) in `folder` holding a file "content" that says `marker`.
    QByteArray makeItem(
        const QString& folder, const QByteArray& name, const QByteArray& marker = "inside") const
    {
        // Joined as bytes, so that a name that is no valid UTF-8 reaches the disk unchanged.
        const QByteArray path = native(folder) + '/' + name;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has
        // one to return.
        EXPECT_TRUE(makeFolder(path)) << std::strerror(errno);
        EXPECT_TRUE(writeFile(path + "/content", marker));
        return path;
    }

    // The identity is that of whatever stands at the path during this call, so a test that swaps
    // folders has to call it before the swap.
    static TrashService::Item scanned(const QByteArray& path)
    {
        const QString url = QFile::decodeName(path);
        return { url, FileIdentity::of(url) };
    }

    // Takes `root` as the scanned folder. Tests whose items lie on a drive of their own call
    // TrashService::trash directly with another folder.
    TrashOutcome trash(const QList<TrashService::Item>& items, const TrashService::Steps& steps = {}) const
    {
        return TrashService::trash(items, root, {}, steps);
    }
};

// ---- Names ------------------------------------------------------------------------------------------

struct NameCase {
    const char* label;
    QByteArray name;
};

// Found by GoogleTest through the namespace of NameCase; a failing case then shows its label
// instead of raw name bytes.
void PrintTo(const NameCase& name, std::ostream* os)
{
    *os << name.label;
}

class TrashNameTest : public FreedesktopTrashTest, public ::testing::WithParamInterface<NameCase> { };

TEST_P(TrashNameTest, LandsInTheHomeTrashAndRestoresToItsExactPath)
{
    const QByteArray path = makeItem(root, GetParam().name);
    const TrashService::Item item = scanned(path);
    // Without an identity the service refuses the item, and the test would fail for a reason that
    // has nothing to do with its name.
    ASSERT_TRUE(item.identity);

    EXPECT_EQ(trash({ item }), (TrashOutcome { { item.url }, {} }));
    EXPECT_FALSE(exists(path));
    const std::vector<TrashEntry> entries = validEntries(homeTrash());
    ASSERT_EQ(entries.size(), 1u) << "one info file, read by the rules";
    EXPECT_EQ(entries[0].originalPath, path);
    // A file name may have 255 bytes and ".trashinfo" takes 10 of them, so a name of 255 bytes has
    // to be cut to 245 or fewer for its info file to fit.
    EXPECT_LE(entries[0].name.size() + qsizetype(strlen(".trashinfo")), 255);
    // A character cut in half would decode to U+FFFD and encode to other bytes than before.
    EXPECT_TRUE(QString::fromUtf8(entries[0].name).toUtf8() == entries[0].name) << "cut between characters";
    EXPECT_EQ(readFile(native(homeTrash()) + "/files/" + entries[0].name + "/content"), "inside");
    // The date in the info file carries no zone and is parsed as local time, so a date written in
    // UTC would be off by the zone's offset. Two minutes leave room for a slow run.
    const QDateTime deleted
        = QDateTime::fromString(QString::fromLatin1(entries[0].deletionDate), Qt::ISODate);
    EXPECT_LT(std::abs(deleted.secsTo(QDateTime::currentDateTime())), 120) << "local time";
}

// The long names have exactly 255 bytes: 1 + 127 * 2 and 3 + 63 * 4. In the four-byte one a plain
// cut at 245 would split a character, since 3 + 60 * 4 is 243. The newline case would add a second
// Path line to the info file if written as it is, and "100%25done" would come back as "100%done"
// if its percent sign were not escaped.
INSTANTIATE_TEST_SUITE_P(Names, TrashNameTest,
    ::testing::Values(NameCase { "255 bytes ASCII", QByteArray(255, 'a') },
        NameCase { "255 bytes multi-byte", QByteArray("a") + QByteArray("\xC3\xA9").repeated(127) },
        NameCase { "255 bytes of four-byte characters",
            QByteArray("abc") + QByteArray("\xF0\x9F\x93\xA6").repeated(63) },
        NameCase { "newline", "node_modules\nPath=forged" }, NameCase { "percent", "100%25done" },
        NameCase { "backslash", "back\\slash" }, NameCase { "leading dash", "-rf" },
        NameCase { "spaces and URL characters", "a b#?&=+;[]'()*!~" },
        NameCase { "non-ASCII", "Kl\xC3\xA4nge \xE6\x97\xA5\xE6\x9C\xAC" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.label); });

TEST_F(FreedesktopTrashTest, AnInvalidUtf8NameMovesWithItsFolderAndALossyURLNamesNothing)
{
    // This folder's own name is valid and only a file inside has bad bytes; those must arrive in
    // the Trash byte for byte.
    const QByteArray folder = makeItem(root, "blob");
    ASSERT_TRUE(writeFile(folder + "/bad\xFF\xFE", "raw"));
    const QByteArray invalid = makeItem(root, "cache\xFF");

    const QString lossy = QFile::decodeName(invalid); // "cache\uFFFD": no such file
    // The lossy URL goes in without an identity, as it names no file to take one from. The batch
    // still moves the good folder and reports only the other item.
    const TrashOutcome outcome = trash({ scanned(folder), { lossy, std::nullopt } });
    EXPECT_EQ(outcome, (TrashOutcome { { QFile::decodeName(folder) }, { { lossy, noLongerExists } } }));
    EXPECT_EQ(readFile(native(homeTrash()) + "/files/blob/bad\xFF\xFE"), "raw");
    // The folder that the lossy URL was made from keeps its place: a near match must not be moved
    // instead.
    EXPECT_TRUE(exists(invalid));
    // The temporary home can't remove what it can't name.
    ::unlink((native(homeTrash()) + "/files/blob/bad\xFF\xFE").constData());
    ::unlink((invalid + "/content").constData());
    ::rmdir(invalid.constData());
}

// ---- The Trash folder -------------------------------------------------------------------------------

TEST_F(FreedesktopTrashTest, AMissingHomeTrashIsMadeForTheOwnerOnly)
{
    // With the whole data folder gone, the service has to make the parents of the Trash as well as
    // the Trash itself.
    ASSERT_TRUE(QDir(home.dataHome()).removeRecursively());
    const QByteArray path = makeItem(root, "build");
    ASSERT_EQ(trash({ scanned(path) }).trashed.size(), 1);
    // The mode must be exactly 0700 on each level, and as a missing folder gives 0, this also
    // proves that all three were made.
    for (const QString& folder : { homeTrash(), homeTrash() + "/files", homeTrash() + "/info" })
        EXPECT_EQ(permissions(folder), 0700u) << folder;
    ASSERT_EQ(validEntries(homeTrash()).size(), 1u);
}

TEST_F(FreedesktopTrashTest, ANameAlreadyInTheTrashGetsAnotherOneAndBothRestoreToTheirPath)
{
    const QByteArray path = makeItem(root, "build", "first");
    ASSERT_EQ(trash({ scanned(path) }).trashed.size(), 1);
    // The first move freed the path, so a second folder can take it and both records then hold the
    // same original path.
    makeItem(root, "build", "second");
    // A leftover without its info file holds the next name too.
    ASSERT_TRUE(makeFolder(native(homeTrash()) + "/files/build.2"));
    // "build" is held by the first item and "build.2" by the leftover, so the second item becomes
    // "build.3". Looking only at the info files would miss the leftover.
    ASSERT_EQ(trash({ scanned(path) }).trashed.size(), 1);

    std::vector<TrashEntry> entries = validEntries(homeTrash());
    ASSERT_EQ(entries.size(), 2u);
    // The order in which the entries are read is not relied on, so they are sorted by name before
    // they are checked by index.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(entries[0].name, "build");
    EXPECT_EQ(entries[1].name, "build.3");
    for (const TrashEntry& entry : entries)
        EXPECT_EQ(entry.originalPath, path);
    EXPECT_EQ(readFile(native(homeTrash()) + "/files/build.3/content"), "second");
    // A record written for a name that turned out to be taken must not stay behind.
    EXPECT_FALSE(exists(native(homeTrash()) + "/info/build.2.trashinfo"));
}

TEST_F(FreedesktopTrashTest, AnExistingDirectorySizesCacheGainsTheTrashedFoldersAppended)
{
    ASSERT_TRUE(QDir().mkpath(homeTrash()));
    const QByteArray cache = native(homeTrash()) + "/directorysizes";
    // Another program's last line without its end.
    ASSERT_TRUE(writeFile(cache, "4096 1700000000 old"));
    // The inode number is kept to tell an append from a file that was written anew and renamed
    // over the old one.
    struct stat before { };
    ASSERT_EQ(::stat(cache.constData(), &before), 0);
    const QByteArray path = makeItem(root, "100% done");
    ASSERT_TRUE(writeFile(path + "/big", QByteArray(100'000, 'x')));
    const QByteArray second = makeItem(root, "dist");
    // A plain file goes along in the same batch to show that it adds no line.
    const QByteArray file = native(root) + "/bundle.js";
    ASSERT_TRUE(writeFile(file, "x"));
    ASSERT_EQ(trash({ scanned(path), scanned(second), scanned(file) }).trashed.size(), 3);

    // The old line had no end. The service has to add the newline first, or its own first line
    // would run on from "old".
    QByteArray expected = "4096 1700000000 old\n";
    for (const QByteArray& name : { QByteArray("100% done"), QByteArray("dist") }) {
        struct stat info { };
        // The second field of a line is the modification time of the item's info file, not that of
        // the folder.
        ASSERT_EQ(::stat((native(homeTrash()) + "/info/" + name + ".trashinfo").constData(), &info), 0);
        // Measured in the Trash after the move, by the same calculator that sizes a scan.
        const qint64 bytes = SizeCalculator::size(homeTrash() + "/files/" + QFile::decodeName(name));
        // The name is percent-encoded, so that a space can't be taken for the gap between fields:
        // "100% done" is written as "100%25%20done".
        expected += QByteArray::number(bytes) + ' ' + QByteArray::number(qint64(info.st_mtime)) + ' '
            + name.toPercentEncoding("/!~*'()") + '\n';
    }
    EXPECT_EQ(readFile(cache), expected) << "folders only, a line each";
    struct stat after { };
    ASSERT_EQ(::stat(cache.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "appended, not written anew";
}

TEST_F(FreedesktopTrashTest, NoDirectorySizesCacheIsMadeWhereThereWasNone)
{
    // A folder is trashed, the kind of item that does add a line when the cache already exists.
    ASSERT_EQ(trash({ scanned(makeItem(root, "dist")) }).trashed.size(), 1);
    EXPECT_FALSE(exists(native(homeTrash()) + "/directorysizes"));
}

// ---- Records ----------------------------------------------------------------------------------------

// Every record of a batch is on the disk before its first item moves; the record of an item that then
// stays goes with it, so that no record is left without its item.
TEST_F(FreedesktopTrashTest, EveryRecordIsWrittenBeforeTheFirstMoveAndAKeptItemsRecordIsRemoved)
{
    const QByteArray first = makeItem(root, "build");
    const QByteArray second = makeItem(root, "dist");
    const QByteArray api = makeItem(root, "api", "api's work");
    // The identity belongs to the folder that is renamed to "api-moved" next, while the path soon
    // leads to a new folder called "api".
    const TrashService::Item swapped = scanned(api);
    ASSERT_EQ(std::rename(api.constData(), (native(root) + "/api-moved").constData()), 0);
    makeItem(root, "api", "another api");
    QStringList recordsAtFirstMove;
    TrashService::Steps steps;
    steps.rename = [&](int from, const char* name, int to, const char* newName) {
        // Only the listing at the first rename is kept; later calls find the list filled.
        if (recordsAtFirstMove.isEmpty())
            recordsAtFirstMove = QDir(homeTrash() + "/info").entryList(QDir::Files, QDir::Name);
        // Hands over to the real rename, so that the rest of the batch runs as it does without a
        // hook.
        return TrashService::renameIntoTrash(from, name, to, newName);
    };

    // The swapped item stands in the middle, so the one after it shows that a refusal doesn't end
    // the batch.
    const TrashOutcome outcome = trash({ scanned(first), swapped, scanned(second) }, steps);

    // "api" has a record here too, so its refusal comes after the records are written and has to
    // take one back.
    EXPECT_EQ(recordsAtFirstMove, QStringList({ "api.trashinfo", "build.trashinfo", "dist.trashinfo" }));
    EXPECT_EQ(outcome.failures, (QList<TrashFailure> { { swapped.url, changed } }));
    EXPECT_EQ(QDir(homeTrash() + "/info").entryList(QDir::Files, QDir::Name),
        QStringList({ "build.trashinfo", "dist.trashinfo" }));
    EXPECT_EQ(validEntries(homeTrash()).size(), 2u);
    EXPECT_EQ(readFile(api + "/content"), "another api");
}

// Another program takes the name between the record and the rename: the item goes under the next name, with
// a record of its own, and what took the name is left alone.
TEST_F(FreedesktopTrashTest, ANameTakenAfterItsRecordGivesTheItemTheNextOne)
{
    const QByteArray item = makeItem(root, "build");
    TrashService::Steps steps;
    steps.rename = [&](int from, const char* name, int to, const char* newName) {
        // Only the first name is taken, so the retry under "build.2" can succeed. The folder is
        // empty on purpose: a plain rename would replace an empty folder without an error.
        if (qstrcmp(newName, "build") == 0) ::mkdirat(to, newName, 0700);
        return TrashService::renameIntoTrash(from, name, to, newName);
    };

    EXPECT_EQ(trash({ scanned(item) }, steps).trashed.size(), 1);
    const std::vector<TrashEntry> entries = validEntries(homeTrash());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "build.2");
    EXPECT_EQ(entries[0].originalPath, item);
    EXPECT_EQ(readFile(native(homeTrash()) + "/files/build.2/content"), "inside");
    // The record for the name that was lost is gone, so one item doesn't leave two records.
    EXPECT_FALSE(exists(native(homeTrash()) + "/info/build.trashinfo"));
    // Still empty, so the item was neither moved into the other program's folder nor half left
    // there.
    EXPECT_TRUE(QDir(homeTrash() + "/files/build").isEmpty());
}

// ---- What moves is what the scan found ---------------------------------------------------------------

TEST_F(FreedesktopTrashTest, AProjectFolderSwappedForASiblingIsNotMoved)
{
    const QByteArray api = makeItem(root, "api", "api's work");
    const TrashService::Item found = scanned(api);
    makeItem(root, "shop", "shop's work");
    // After these two renames "api" exists and is a folder, but it is the former "shop". Only the
    // identity from the scan tells them apart.
    ASSERT_EQ(std::rename(api.constData(), (native(root) + "/api-moved").constData()), 0);
    ASSERT_EQ(std::rename((native(root) + "/shop").constData(), api.constData()), 0);

    EXPECT_EQ(trash({ found }), (TrashOutcome { {}, { { found.url, changed } } }));
    EXPECT_EQ(readFile(api + "/content"), "shop's work");
    // Uses readTrash rather than validEntries, so that even a broken record left behind would fail
    // the test.
    EXPECT_TRUE(readTrash(homeTrash()).empty());
}

// Another process renames the checked folder away and a sibling into its place between the last check
// and the rename.
TEST_F(FreedesktopTrashTest, AFolderSwappedInDuringTheRenameIsPutBackAndNotReportedMoved)
{
    const QByteArray api = makeItem(root, "api", "api's work");
    const TrashService::Item found = scanned(api);
    const QByteArray shop = makeItem(root, "shop", "shop's uncommitted work");
    TrashService::Steps steps;
    steps.rename = [&](int from, const char* name, int to, const char* newName) {
        // The hook runs after the service's last check, so the wrong folder really is renamed into
        // the Trash and can be recognised only there, by its identity.
        EXPECT_EQ(std::rename(api.constData(), (native(root) + "/api-moved").constData()), 0);
        EXPECT_EQ(std::rename(shop.constData(), api.constData()), 0);
        return TrashService::renameIntoTrash(from, name, to, newName);
    };

    EXPECT_EQ(trash({ found }, steps), (TrashOutcome { {}, { { found.url, changed } } }));
    // The sibling returns to "api", where it stood when it was moved, and not to its earlier name
    // "shop".
    EXPECT_EQ(readFile(api + "/content"), "shop's uncommitted work");
    EXPECT_EQ(readFile(native(root) + "/api-moved/content"), "api's work");
    EXPECT_TRUE(readTrash(homeTrash()).empty());
    // No record and no item may remain, or the folder put back would still seem to be in the
    // Trash.
    EXPECT_TRUE(QDir(homeTrash() + "/files").isEmpty());
}

TEST_F(FreedesktopTrashTest, AnItemNobodyRecordedIsNotMoved)
{
    const QByteArray path = makeItem(root, "build");

    // The path exists, so the answer is that the folder changed and not that it is gone: with no
    // identity there is nothing to compare it with.
    EXPECT_EQ(trash({ { QFile::decodeName(path), std::nullopt } }),
        (TrashOutcome { {}, { { QFile::decodeName(path), changed } } }));
    EXPECT_EQ(readFile(path + "/content"), "inside");
}

TEST_F(FreedesktopTrashTest, OnAFullDiskNothingMovesAndNoInfoFileIsLeft)
{
    FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    // The item and the Trash folders are made before the disk is filled, as there is no room for
    // them afterwards. What the service then lacks room for is its own record.
    const QByteArray item = makeItem(disk.path(), "node_modules");
    const QString volumeTrash = disk.filePath(QString(".Trash-%1").arg(::getuid()));
    ASSERT_TRUE(QDir().mkpath(volumeTrash + "/files") && QDir().mkpath(volumeTrash + "/info"));
    ASSERT_TRUE(disk.fill());

    // The item lies outside `root`, so the mounted disk is passed as the scanned folder.
    const TrashOutcome outcome = TrashService::trash({ scanned(item) }, disk.path());

    EXPECT_EQ(outcome, (TrashOutcome { {}, { { QFile::decodeName(item), "The Trash is not available" } } }));
    EXPECT_EQ(readFile(item + "/content"), "inside");
    // An info file that was created but could not be filled has to be removed again.
    EXPECT_TRUE(QDir(volumeTrash + "/info").isEmpty());
    EXPECT_TRUE(QDir(volumeTrash + "/files").isEmpty());
}

// exfat-fuse, like NFS and sshfs, knows no exclusive rename: the move must still never replace what stands
// in the Trash, and the item must come back whole.
TEST_F(FreedesktopTrashTest, OnADriveWithoutExclusiveRenameItGoesToTheDrivesTrashBesideALeftoverAndComesBack)
{
    test::ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    const QString project = drive.path() + "/app";
    ASSERT_TRUE(makeFolder(native(project)));
    const QByteArray item = makeItem(project, "build");
    const QString volumeTrash = drive.path() + QString("/.Trash-%1").arg(::getuid());
    // "files/build" has no info file beside it, so only a look into "files" shows that the name is
    // taken.
    ASSERT_TRUE(QDir().mkpath(volumeTrash + "/info") && QDir().mkpath(volumeTrash + "/files/build"));
    ASSERT_TRUE(writeFile(native(volumeTrash) + "/files/build/leftover", "kept"));

    EXPECT_EQ(
        TrashService::trash({ scanned(item) }, project), (TrashOutcome { { QFile::decodeName(item) }, {} }));
    EXPECT_EQ(readFile(native(volumeTrash) + "/files/build/leftover"), "kept") << "nothing replaced";
    // Records on a volume hold a path relative to its top folder, so the drive's path is needed to
    // get the full one back.
    const std::vector<TrashEntry> entries = validEntries(volumeTrash, native(drive.path()));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].originalPath, item);
    // Asks only for some other name; the numbering itself is checked by the tests on the home
    // Trash.
    EXPECT_NE(entries[0].name, "build");

    EXPECT_EQ(test::putBackEverything(volumeTrash, native(drive.path())), QStringList {});
    EXPECT_EQ(readFile(item + "/content"), "inside");
}

TEST_F(FreedesktopTrashTest, AFolderSwappedForALinkAfterItWasOpenedStillMovesTheOneInside)
{
    // Both sides get the same layout, "cache/data", so a move that follows the link would find an
    // item there and succeed with the wrong one.
    ASSERT_TRUE(QDir().mkpath(root + "/cache") && QDir().mkpath(outside + "/cache"));
    const QByteArray item = makeItem(root + "/cache", "data");
    makeItem(outside + "/cache", "data", "outside");
    TrashService::Steps steps;
    steps.rename = [&](int from, const char* name, int to, const char* newName) {
        // From here on the path root/cache leads outside, while the folder the service opened is
        // now called "cache-old".
        EXPECT_EQ(
            std::rename(native(root + "/cache").constData(), native(root + "/cache-old").constData()), 0);
        EXPECT_EQ(::symlink(native(outside + "/cache").constData(), native(root + "/cache").constData()), 0);
        // `from` is a descriptor opened before the swap. It stays with the folder whatever its
        // path becomes, so "data" is looked up in the right one.
        return TrashService::renameIntoTrash(from, name, to, newName);
    };

    EXPECT_EQ(trash({ scanned(item) }, steps).trashed.size(), 1);
    EXPECT_EQ(readFile(native(outside) + "/cache/data/content"), "outside");
    EXPECT_EQ(readFile(native(homeTrash()) + "/files/data/content"), "inside");
}

TEST_F(FreedesktopTrashTest, ARootSwappedDuringTheBatchStillOnlyGivesUpItsOwnItems)
{
    const QByteArray item = makeItem(root, "data");
    TrashService::Steps steps;
    // Replaces the root itself before the item moves. The new root holds a "data" as well, so a
    // service that looked up the path again would take the wrong folder.
    steps.beforeMove = [&](const QString&) {
        ASSERT_EQ(std::rename(native(root).constData(), native(root + "-old").constData()), 0);
        ASSERT_TRUE(makeFolder(native(root)));
        makeItem(root, "data", "another folder's");
    };

    EXPECT_EQ(trash({ scanned(item) }, steps).trashed.size(), 1);
    // The item's path now leads into the new root, whose folder has to be untouched.
    EXPECT_EQ(readFile(item + "/content"), "another folder's");
    EXPECT_EQ(readFile(native(homeTrash()) + "/files/data/content"), "inside");
}

// A second thread swaps the item's folder back and forth, for a link to a decoy outside the root and
// for another folder of the root, while the Trash moves the item.
TEST_F(FreedesktopTrashTest, AFolderSwappedDuringTheMoveNeverLetsAnythingOutsideTheRootMove)
{
    const QByteArray folder = native(root) + "/pkg";
    const QByteArray aside = native(root) + "/pkg-aside";
    const QByteArray other = native(root) + "/pkg-other";
    const QByteArray decoy = native(outside) + "/pkg";
    ASSERT_TRUE(makeFolder(decoy));
    makeItem(outside + "/pkg", "node_modules", "decoy");
    ASSERT_TRUE(makeFolder(other));
    makeItem(QFile::decodeName(other), "node_modules", "other");

    // Where a swap falls within the move is left to chance, so many rounds are run to hit
    // different moments.
    for (int round = 0; round < 100; ++round) {
        // The folder stays from round to round and only the item in it is new, so from the second
        // round on EEXIST is the normal answer.
        ASSERT_TRUE(makeFolder(folder) || errno == EEXIST);
        const TrashService::Item item = scanned(makeItem(QFile::decodeName(folder), "node_modules"));
        std::atomic<bool> stop = false;
        std::thread swapper([&] {
            // `stop` is read only at the start of a flip, so the last flip runs on to the rename
            // that puts the real folder back.
            for (int flip = 0; !stop; ++flip) {
                if (std::rename(folder.constData(), aside.constData()) != 0) continue;
                // Even flips put a link to the decoy outside in the folder's place, odd flips
                // another real folder of the root.
                if (flip % 2 == 0) {
                    if (::symlink(decoy.constData(), folder.constData()) == 0) {
                        // Gives the moving thread a chance to run while the link is in place.
                        std::this_thread::yield();
                        ::unlink(folder.constData());
                    }
                } else if (std::rename(other.constData(), folder.constData()) == 0) {
                    std::this_thread::yield();
                    (void)std::rename(folder.constData(), other.constData());
                }
                (void)std::rename(aside.constData(), folder.constData());
            }
        });
        const TrashOutcome outcome = trash({ item });
        stop = true;
        // Joined before any ASSERT: one that fails returns from the test, and destroying a thread
        // that is still joinable ends the whole program. The checks also need a disk that no
        // longer changes.
        swapper.join();

        // Checked in each round, whether the item moved or not: neither look-alike may ever be
        // taken.
        ASSERT_EQ(readFile(decoy + "/node_modules/content"), "decoy") << "round " << round;
        ASSERT_EQ(readFile(other + "/node_modules/content"), "other") << "round " << round;
        // Both outcomes are right, depending on the timing. A refusal must give one of the known
        // reasons and leave the item where it was.
        if (outcome.trashed.isEmpty()) {
            ASSERT_EQ(outcome.failures.size(), 1);
            // A folder swapped while the door asks who uses it can't be told about, and stays.
            ASSERT_TRUE(
                QStringList({ refusedOutside, noLongerExists, changed }).contains(outcome.failures[0].message)
                || outcome.failures[0].message.startsWith(
                    "Not moved: could not tell whether a program uses it: "))
                << outcome.failures[0].message;
            ASSERT_TRUE(exists(folder + "/node_modules/content")) << "round " << round;
            // Clears the refused item away, because makeItem() in the next round expects the name
            // to be free.
            ASSERT_TRUE(QDir(QFile::decodeName(folder + "/node_modules")).removeRecursively());
        }
    }
    // How many rounds ended in a move varies, so the entries are not counted. Each must hold
    // "inside"; "decoy" or "other" would mean that a wrong folder was moved.
    for (const TrashEntry& entry : validEntries(homeTrash())) {
        EXPECT_EQ(entry.originalPath, folder + "/node_modules");
        EXPECT_EQ(readFile(native(homeTrash()) + "/files/" + entry.name + "/content"), "inside");
    }
}

// ---- Other file systems ------------------------------------------------------------------------------

// Mounts for one test, undone when it ends (lazily, so a busy mount never outlives the test's home).
class Mounts {
public:
    ~Mounts()
    {
        // Unmounts in reverse order, so that a mount made inside another one goes first.
        for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
    }

    // Empty when it worked, else why not.
    std::string tmpfs(const QString& at)
    {
        // A small file system in memory with a device of its own, capped at 4 MiB.
        return add(at, ::mount("mossgate-test", native(at).constData(), "tmpfs", 0, "size=4m"));
    }
    std::string bind(const QString& from, const QString& at)
    {
        // Shows the folder `from` at a second place, without a new file system.
        return add(at, ::mount(native(from).constData(), native(at).constData(), nullptr, MS_BIND, nullptr));
    }

private:
    // Takes the result of mount() directly, as errno has to be read before another call can change
    // it.
    std::string add(const QString& at, int result)
    {
        if (result != 0) return std::string("mount failed here: ") + std::strerror(errno);
        // Only mounts that worked are remembered, so the destructor leaves other paths alone.
        m_points.push_back(native(at));
        return {};
    }

    std::vector<QByteArray> m_points;
};

// What stands at ".Trash" in the volume's top folder before the move: nothing, a folder with mode
// 01777, one with 0777, or a link to a folder outside.
enum class VolumeTrash { none, shared, sharedWithoutStickyBit, sharedAsALink };

struct VolumeCase {
    const char* label;
    VolumeTrash prepared;
    const char* expectedTrash; // below the volume's top folder; %1 is the user id
};

void PrintTo(const VolumeCase& volume, std::ostream* os)
{
    *os << volume.label;
}

class VolumeTrashTest : public FreedesktopTrashTest, public ::testing::WithParamInterface<VolumeCase> {
protected:
    // The volume lies inside the scanned folder, so its items belong to the scan, yet a rename
    // from there to the home Trash is impossible because it would cross file systems.
    void SetUp() override
    {
        FreedesktopTrashTest::SetUp();
        volume = home.makeDir("work/app/my volume"); // the kernel lists it as "my\040volume"
        if (const std::string why = mounts.tmpfs(volume); !why.empty()) MOSSGATE_SKIP_WHEN_REFUSED(why);
    }

    void prepare(VolumeTrash trash)
    {
        const QByteArray shared = native(volume) + "/.Trash";
        if (trash == VolumeTrash::shared || trash == VolumeTrash::sharedWithoutStickyBit) {
            ASSERT_TRUE(makeFolder(shared));
            // Set by chmod because makeFolder() asks for 0755. The leading 1 in 01777 is the
            // sticky bit, the only difference between these two cases.
            ASSERT_EQ(::chmod(shared.constData(), trash == VolumeTrash::shared ? 01777 : 0777), 0);
        } else if (trash == VolumeTrash::sharedAsALink) {
            // A link to a folder that would pass every other test of a shared Trash.
            ASSERT_EQ(::chmod(native(outside).constData(), 01777), 0);
            ASSERT_EQ(::symlink(native(outside).constData(), shared.constData()), 0);
        }
    }

    // Members of a derived class are destroyed before its base, so the volume is unmounted before
    // the temporary home is removed.
    Mounts mounts;
    QString volume;
};

TEST_P(VolumeTrashTest, AnItemOnAnotherVolumeGoesToThatVolumesTrashWithARelativePath)
{
    prepare(GetParam().prepared);
    const QByteArray path = makeItem(volume, "cache");
    // For user id 1000, ".Trash/%1" becomes ".Trash/1000" and ".Trash-%1" becomes ".Trash-1000".
    const QString trashFolder = volume + "/" + QString::fromLatin1(GetParam().expectedTrash).arg(::getuid());

    EXPECT_EQ(trash({ scanned(path) }).trashed.size(), 1);
    const std::vector<TrashEntry> entries = validEntries(trashFolder, native(volume));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].originalPath, path);
    // The record holds "cache" and not the full path, so it stays right when the volume is mounted
    // elsewhere. The newlines on both sides make the whole line count.
    EXPECT_TRUE(readFile(native(trashFolder) + "/info/cache.trashinfo").contains("\nPath=cache\n"));
    EXPECT_EQ(readFile(native(trashFolder) + "/files/cache/content"), "inside");
    EXPECT_TRUE(readTrash(homeTrash()).empty()) << "nothing copied across volumes";
    // Matters for the case with the link: nothing may have been written through it.
    EXPECT_TRUE(QDir(outside).isEmpty());
}

// Only a real folder with the sticky bit is accepted as the shared Trash. In the other cases the
// service falls back to the user's own folder at the top of the volume.
INSTANTIATE_TEST_SUITE_P(Volumes, VolumeTrashTest,
    ::testing::Values(VolumeCase { "no Trash yet", VolumeTrash::none, ".Trash-%1" },
        VolumeCase { "shared Trash with sticky bit", VolumeTrash::shared, ".Trash/%1" },
        VolumeCase { "shared Trash without sticky bit", VolumeTrash::sharedWithoutStickyBit, ".Trash-%1" },
        VolumeCase { "shared Trash as a link", VolumeTrash::sharedAsALink, ".Trash-%1" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.label); });

TEST_F(FreedesktopTrashTest, AnItemHoldingAMountIsNotMovedAndItsSizeLeavesTheMountOut)
{
    Mounts mounts;
    const QByteArray item = makeItem(root, "node_modules");
    const QString linked = root + "/node_modules/linked";
    const QString volume = root + "/node_modules/volume";
    ASSERT_TRUE(QDir().mkpath(linked) && QDir().mkpath(volume));
    // Large enough that a size which counted the mounted folder would differ plainly from the
    // expected one.
    ASSERT_TRUE(writeFile(native(outside) + "/data", QByteArray(1'000'000, 'x')));
    // A folder's own blocks count, but not those of a folder something is mounted at: they lie under the
    // mount.
    const auto withoutMountPoint = [&item](const QString& mountPoint) {
        return SizeCalculator::size(QFile::decodeName(item)) - SizeCalculator::size(mountPoint);
    };
    // Both sizes are taken before anything is mounted, since afterwards the mount point's path
    // shows what is mounted there.
    const qint64 beforeBind = withoutMountPoint(linked);
    const qint64 beforeTmpfs = withoutMountPoint(volume);
    // A bind mount from the same file system keeps its device number, so comparing device numbers
    // along the way would not notice it.
    if (const std::string why = mounts.bind(outside, linked); !why.empty()) MOSSGATE_SKIP_WHEN_REFUSED(why);

    EXPECT_EQ(SizeCalculator::size(QFile::decodeName(item)), beforeBind);
    EXPECT_EQ(trash({ scanned(item) }),
        (TrashOutcome {
            {}, { { QFile::decodeName(item), "Not moved: a file system is mounted at " + linked } } }));
    EXPECT_EQ(readFile(item + "/content"), "inside");
    // The data seen through the mount is what moving or deleting the item could have reached.
    EXPECT_EQ(readFile(native(linked) + "/data").size(), 1'000'000);
    EXPECT_TRUE(readTrash(homeTrash()).empty());

    // Taken away by hand so that the second half has one mount only and the message can name no
    // other. The destructor tries this path again and ignores the result.
    ASSERT_EQ(::umount2(native(linked).constData(), MNT_DETACH), 0);
    if (const std::string why = mounts.tmpfs(volume); !why.empty()) MOSSGATE_SKIP_WHEN_REFUSED(why);
    ASSERT_TRUE(writeFile(native(volume) + "/data", QByteArray(100'000, 'x')));
    EXPECT_EQ(SizeCalculator::size(QFile::decodeName(item)), beforeTmpfs);
    // value(0) gives an empty failure when the list has none, so a move by mistake fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(trash({ scanned(item) }).failures.value(0).message,
        "Not moved: a file system is mounted at " + volume);
    // The mount point as the item itself is refused in the same way as a folder that holds one.
    EXPECT_EQ(trash({ scanned(native(volume)) }).failures.value(0).message,
        "Not moved: a file system is mounted at " + volume);
}

} // namespace
