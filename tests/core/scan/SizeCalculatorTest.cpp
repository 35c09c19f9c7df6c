/*
 * Compares the sizes, link lists and freed space that the scan computes with figures taken
 * separately from the disk. Most tests read one shared tree, built once for each suite that uses
 * it, and repeat the measurement alone, with helpers and for several inner folders at once,
 * expecting the same answer. Others put a replacement reader under the folder listing, to count
 * its calls or make it fail partway. Stops, mounts and freed space use temporary folders of their
 * own, because those tests depend on exact entry counts or change the disk.
 */
#include "scan/SizeCalculator.h"

#include "archive/FolderCopy.h"
#include "base/CancellationError.h"
#include "base/Descriptor.h"
#include "scan/FolderEntries.h"
#include "scan/FreedSpace.h"
#include "scan/SizeHelpers.h"
#include "support/AllocatedBytes.h"
#include "support/RefusedFacility.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace vellumtide;

namespace {

// Makes the parent folders too. The content is real bytes rather than a hole, so the file system
// has data to allocate blocks for; a length of 0 gives an empty file.
void writeFile(const QString& path, qint64 length)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(length, 'x')), length);
}

// The target is stored as given, so a relative one is resolved from the link's own folder, and it
// need not exist. The leading :: reaches the system call that this function's name hides.
void symlink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// Gives the same file a second name and copies nothing, so both paths must lie on one file system.
void hardLink(const QString& existing, const QString& link)
{
    ASSERT_EQ(::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()), 0);
}

// A folder's own blocks, which the disk gives back with it.
qint64 ownBlocks(const QString& path)
{
    // With lstat a symbolic link would report itself, not what it points at.
    struct stat info { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 units are 4096
    // bytes.
    return qint64(info.st_blocks) * 512;
}

// One tree with every kind of entry the measurement must treat right, plus a large folder outside it
// that links point at.
class SizeCalculatorTree : public ::testing::Test {
protected:
    // The tree is shared by a whole suite, so tests may only read it; a file added by one would
    // shift the sizes the others compare. Derived fixtures are suites of their own and build it
    // anew.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const QString root = dir->filePath("root");
        writeFile(dir->filePath("outside/big"), 1'000'000);
        writeFile(root + "/a.txt", 5000);
        writeFile(root + "/.hidden", 1);
        writeFile(root + "/nested/deep/x/y/file", 100'000);
        writeFile(root + "/Tool.app/Contents/MacOS/tool", 10'000);
        writeFile(root + "/links/original", 20'000);
        // One file now has three paths: two in links and one in nested. The link tests count on
        // exactly this split.
        hardLink(root + "/links/original", root + "/links/second");
        hardLink(root + "/links/original", root + "/nested/third");
        QDir().mkpath(root + "/empty");
        symlink("../a.txt", root + "/links/to-file");
        symlink("../../outside", root + "/links/to-folder");
        symlink("nowhere", root + "/links/dangling");
        // Opening a pipe that has no writer would normally block, so a measurement that opened
        // every entry would hang here.
        ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/nested/fifo").constData(), 0600), 0);
        QString chain = root + "/chain";
        // The only file lies 150 folders down, so it is counted only if the walk goes the whole
        // way.
        for (int depth = 0; depth < 150; ++depth)
            chain += "/d";
        writeFile(chain + "/leaf", 3000);
        // Made here so that root's total covers a file with a hole as well.
        writeSparseFile(root + "/sparse.bin");
        // More entries than one batch of the kernel's listing holds.
        for (int index = 0; index < 2000; ++index)
            writeFile(
                root + QStringLiteral("/wide/a-long-name-so-that-few-fit-in-one-listing-batch-%1").arg(index),
                1);
        // All 600 files have the same length, because a later test takes the blocks of the first
        // one times 600.
        for (int index = 0; index < 600; ++index)
            writeFile(root
                    + QStringLiteral("/wide-folders/a-long-name-so-that-few-fit-in-one-listing-batch-%1/file")
                          .arg(index),
                4096);
        // Written back now, so that no block the file system allocates at writeback (an extent's) comes
        // between the measure and du's. Only this file system is asked: another may never answer.
        ASSERT_EQ(vellumtide::FolderCopy::syncFileSystem(root), 0);
    }
    // Deleting the QTemporaryDir also removes the tree from the disk.
    static void TearDownTestSuite() { delete dir; }

    static void writeSparseFile(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing the file without writing leaves a hole. The single byte at 4 MiB then makes the
        // file system allocate a little in the middle, so the allocated size ends up far below the
        // length of 8 MiB.
        ASSERT_TRUE(file.resize(8 * 1024 * 1024));
        ASSERT_TRUE(file.seek(4 * 1024 * 1024));
        ASSERT_EQ(file.write("x"), 1);
    }

    static QString item(const QString& relative) { return dir->filePath("root/" + relative); }

    static QTemporaryDir* dir;
};
QTemporaryDir* SizeCalculatorTree::dir = nullptr;

class SizeCalculatorMatchesDu : public SizeCalculatorTree,
                                public ::testing::WithParamInterface<const char*> { };

TEST_P(SizeCalculatorMatchesDu, Item)
{
    const QString path = item(QString::fromUtf8(GetParam()));
    EXPECT_EQ(SizeCalculator::size(path), test::allocatedBytes(path)) << path;
}

// Each name must be unique and made of letters, digits or underscores. "." has none of these, so
// it is given a name by hand.
INSTANTIATE_TEST_SUITE_P(Items, SizeCalculatorMatchesDu,
    ::testing::Values(".", "nested", "links", "empty", "chain", "wide", "Tool.app", "a.txt", "sparse.bin",
        "links/to-folder", "links/to-file", "links/dangling", "nested/fifo", "missing"),
    [](const auto& info) {
        return std::string_view(info.param) == "." ? "root" : test::caseName(info.param);
    });

TEST_F(SizeCalculatorTree, CountsAllocatedNotLogicalBytes)
{
    const qint64 sparse = SizeCalculator::size(item("sparse.bin"));
    EXPECT_GT(sparse, 0);
    // A size taken from the file's length would be exactly 8 MiB and fail this strict bound.
    EXPECT_LT(sparse, 8 * 1024 * 1024);
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(item("a.txt")).constData(), &info), 0);
    EXPECT_EQ(SizeCalculator::size(item("a.txt")), info.st_blocks * 512);
}

TEST_F(SizeCalculatorTree, CountsHardLinksPerPathAndNeverFollowsLinks)
{
    const qint64 original = SizeCalculator::size(item("links/original"));
    ASSERT_GT(original, 0);
    // Both paths of the file are counted in full. With blocks of 4096 bytes, 20,000 bytes take
    // five blocks or 20,480 bytes, so the two paths give 40,960 plus the folder itself. The three
    // symbolic links beside them must add nothing.
    EXPECT_EQ(SizeCalculator::size(item("links")), 2 * original + ownBlocks(item("links")));
    EXPECT_EQ(SizeCalculator::size(item("links/to-folder")), 0);
    // A trailing slash makes the system resolve a link to a folder, so even lstat would then
    // describe the target. The size must still be that of the link.
    EXPECT_EQ(SizeCalculator::size(item("links/to-folder/")), 0);
}

// On ext4 every folder takes a block of its own, which goes back to the disk with it: a tree of many small
// packages is mostly folders.
TEST_F(SizeCalculatorTree, CountsEveryFoldersOwnBlocks)
{
    EXPECT_EQ(SizeCalculator::size(item("empty")), ownBlocks(item("empty")));
    // Folders are asked one by one, since their own blocks may differ: the parent with its 600
    // long names can need more than a folder with one file.
    qint64 folders = ownBlocks(item("wide-folders"));
    for (const QString& name : QDir(item("wide-folders")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders += ownBlocks(item("wide-folders/" + name));
    EXPECT_EQ(SizeCalculator::size(item("wide-folders")),
        folders
            + 600
                * ownBlocks(item("wide-folders/"
                                 "a-long-name-so-that-few-fit-in-one-listing-batch-0/file")));
}

TEST_F(SizeCalculatorTree, HelpersTakingFoldersOverChangeNoSize)
{
    // The same helpers serve each path in turn, so they must also be ready for new work after a
    // finished measurement.
    SizeHelpers helpers(4);
    for (const char* relative : { ".", "nested", "links", "chain", "Tool.app", "a.txt", "links/to-folder" }) {
        const QString path = item(QString::fromUtf8(relative));
        EXPECT_EQ(SizeCalculator::size(path, helpers), test::allocatedBytes(path)) << path;
    }
}

TEST_F(SizeCalculatorTree, OneWalkGivesEachInnerFolderWhatItsOwnWalkWould)
{
    const QString root = dir->filePath("root");
    // The inner folders overlap, repeat with a trailing slash, pass through .., lie outside the
    // root, are missing or are the root itself. None of these may disturb the others or shift the
    // results.
    const QStringList inside { item("nested"), item("nested/deep/x"), item("nested/deep/x/"),
        item("chain/d/d"), item("links/to-folder"), item("links/../nested"), item("a.txt"), item("missing"),
        item("empty"), dir->filePath("outside"), root, item("Tool.app/Contents") };
    SizeHelpers helpers(2);
    const QList<qint64> bytes = SizeCalculator::sizes(root, inside, helpers);
    // The root's own size comes first, so the result for inside[i] stands at i + 1.
    ASSERT_EQ(bytes.size(), inside.size() + 1);
    EXPECT_EQ(bytes[0], test::allocatedBytes(root));
    for (qsizetype index = 0; index < inside.size(); ++index)
        EXPECT_EQ(bytes[index + 1], SizeCalculator::size(inside[index])) << inside[index];
}

// Sorted, so that lists gathered in different orders by helpers compare.
QList<LinkedFile> sortedLinks(QList<LinkedFile> linked)
{
    // Paths of one file tie on device, inode and bytes, so their order among themselves does not
    // matter.
    std::sort(linked.begin(), linked.end(), [](const LinkedFile& a, const LinkedFile& b) {
        return std::tie(a.device, a.inode, a.bytes) < std::tie(b.device, b.inode, b.bytes);
    });
    return linked;
}

TEST_F(SizeCalculatorTree, ListsEachPathOfAFileWithSeveralLinksAlsoThroughHelpersAndInnerFolders)
{
    const QString root = dir->filePath("root");
    const qint64 original = SizeCalculator::size(item("links/original"));
    const Measurement alone = SizeCalculator::measurement(item("links"));
    ASSERT_EQ(alone.linked.size(), 2);
    // The link count belongs to the file and not to the folder measured: it is 3 although only two
    // of the paths lie in links.
    for (const LinkedFile& file : alone.linked) {
        EXPECT_EQ(file.links, 3u);
        EXPECT_EQ(file.bytes, original);
    }
    EXPECT_EQ(alone.linked[0].inode, alone.linked[1].inode);
    // A file with a single link is not listed, while a path with several is listed even when it is
    // itself the item measured.
    EXPECT_EQ(SizeCalculator::measurement(item("a.txt")).linked, QList<LinkedFile> {});
    EXPECT_EQ(SizeCalculator::measurement(item("links/second")).linked.size(), 1);

    SizeHelpers helpers(4);
    const QStringList inside { item("links"), item("nested"), item("nested/deep") };
    const QList<Measurement> together = SizeCalculator::measurements(root, inside, helpers);
    ASSERT_EQ(together.size(), inside.size() + 1);
    EXPECT_EQ(sortedLinks(together[0].linked), sortedLinks(SizeCalculator::measurement(root).linked));
    // The root covers all three paths of the file, so each is listed once, also where an inner
    // folder was asked for separately.
    EXPECT_EQ(together[0].linked.size(), 3);
    for (qsizetype index = 0; index < inside.size(); ++index)
        EXPECT_EQ(sortedLinks(together[index + 1].linked),
            sortedLinks(SizeCalculator::measurement(inside[index]).linked))
            << inside[index];
    EXPECT_EQ(
        sortedLinks(SizeCalculator::measurement(root, helpers).linked), sortedLinks(together[0].linked));
}

TEST_F(SizeCalculatorTree, TrailingSlashOnAFolderChangesNothing)
{
    EXPECT_EQ(SizeCalculator::size(item("nested/")), SizeCalculator::size(item("nested")));
}

// The reader's signature has no room for a counter, so the count is global, and a test must reset
// it before listing.
std::atomic<int> batchesRead = 0;

// Counts the call before making it, so the one that reports the end is included.
long countingRead(int fd, char* buffer, std::size_t size)
{
    ++batchesRead;
    return FolderEntries::readBatch(fd, buffer, size);
}

TEST_F(SizeCalculatorTree, AListingThatMetItsEndIsNotReadAgain)
{
    // The listing is given only a pointer to this buffer, so the buffer is declared first and thus
    // outlives it.
    auto buffer = std::make_unique<char[]>(FolderEntries::bufferSize);
    FolderEntries listing(
        Descriptor(::open(QFile::encodeName(item("nested")).constData(), O_RDONLY | O_DIRECTORY)),
        buffer.get(), FolderEntries::bufferSize, countingRead);
    // From here on, only the reads that next() asks for are counted.
    batchesRead = 0;
    FolderEntries::Entry entry {};
    int entries = 0;
    while (listing.next(entry))
        ++entries;
    EXPECT_GT(entries, 0);
    // The loop above has already met the end. Further calls to next() must answer false from what
    // the listing remembers, without another read and without reporting a failure.
    const int read = batchesRead;
    EXPECT_FALSE(listing.next(entry));
    EXPECT_FALSE(listing.next(entry));
    EXPECT_EQ(batchesRead, read) << "asked again after its end";
    EXPECT_FALSE(listing.failed());
}

// Lists the folder at `path` to its end: its entries, and how many batches it read.
std::pair<int, int> listCounting(const QString& path, bool shortBatchIsLast)
{
    auto buffer = std::make_unique<char[]>(FolderEntries::bufferSize);
    FolderEntries listing(Descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY)),
        buffer.get(), FolderEntries::bufferSize, countingRead, shortBatchIsLast);
    batchesRead = 0;
    int entries = 0;
    FolderEntries::Entry entry {};
    while (listing.next(entry))
        ++entries;
    EXPECT_FALSE(listing.failed());
    return { entries, batchesRead.load() };
}

TEST_F(SizeCalculatorTree, OnAFileSystemThatFillsEachBatchTheShortOneIsTheLast)
{
    const Descriptor folder(::open(QFile::encodeName(item("wide")).constData(), O_RDONLY | O_DIRECTORY));
    // Taking a short batch for the last is right only where the file system fills each batch it
    // can. Elsewhere a short batch may come in the middle, and the entries after it would be lost.
    if (!FolderEntries::fillsEachBatch(folder.get()))
        GTEST_SKIP() << "the test folder's file system does not fill each batch";
    for (const char* relative : { "nested", "wide", "empty" }) {
        SCOPED_TRACE(relative);
        const auto [entries, batches] = listCounting(item(relative), false);
        const auto [trustedEntries, trustedBatches] = listCounting(item(relative), true);
        EXPECT_EQ(trustedEntries, entries) << "an entry went missing";
        // Without the shortcut one more call is needed just to hear that nothing is left. For a
        // folder that fits in one batch, two calls become one.
        EXPECT_EQ(trustedBatches, batches - 1) << "the call that hears the end is the one saved";
    }
    EXPECT_EQ(listCounting(item("wide"), true).first, 2000);
}

// The folder whose listing fails once its first batch has been read, as a failing disk does (EIO).
ino_t failingListingInode = 0;

// The offset of a freshly opened folder is 0, so its first batch is read normally; once that has
// moved the offset, the next call fails with EIO. Other folders are told apart by inode number and
// pass straight through.
long readFailingAfterFirstBatch(int fd, char* buffer, std::size_t size)
{
    struct stat info { };
    if (::fstat(fd, &info) == 0 && info.st_ino == failingListingInode && ::lseek(fd, 0, SEEK_CUR) != 0) {
        errno = EIO;
        return -1;
    }
    return FolderEntries::readBatch(fd, buffer, size);
}

class SizeCalculatorFailingListing : public SizeCalculatorTree {
protected:
    void SetUp() override { failListingOf("wide"); }
    // The inode is global, so it is put back to 0, which stands for no failing folder; otherwise
    // later tests would inherit the failure.
    void TearDown() override { failingListingInode = 0; }

    // A later call replaces the folder chosen in SetUp, so just one folder fails at a time.
    static void failListingOf(const QString& relative)
    {
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(item(relative)).constData(), &info), 0);
        failingListingInode = info.st_ino;
    }

    // Takes the reader as an argument, so the same folder can be listed whole and cut short in one
    // test.
    static std::pair<int, bool> listWide(FolderEntries::ReadBatch read)
    {
        auto buffer = std::make_unique<char[]>(FolderEntries::bufferSize);
        FolderEntries listing(
            Descriptor(::open(QFile::encodeName(item("wide")).constData(), O_RDONLY | O_DIRECTORY)),
            buffer.get(), FolderEntries::bufferSize, read);
        int count = 0;
        FolderEntries::Entry entry {};
        while (listing.next(entry))
            ++count;
        return { count, listing.failed() };
    }
};

TEST_F(SizeCalculatorFailingListing, AListingCutShortSaysSoAfterGivingItsFirstBatch)
{
    const auto [complete, completeFailed] = listWide(FolderEntries::readBatch);
    EXPECT_EQ(complete, 2000);
    EXPECT_FALSE(completeFailed);
    const auto [cut, cutFailed] = listWide(readFailingAfterFirstBatch);
    EXPECT_GT(cut, 0);
    // Relies on the folder needing more than one batch, which its 2000 long names ensure; if one
    // batch held them all, nothing would be cut.
    EXPECT_LT(cut, 2000);
    EXPECT_TRUE(cutFailed);
}

TEST_F(SizeCalculatorFailingListing, AFolderWhoseListingFailsCountsAsOneThatCouldNotBeOpened)
{
    SizeHelpers helpers(2);
    const QString root = dir->filePath("root");
    // The entries of the first batch were read, yet neither they nor the folder's own blocks may
    // count: a partial sum would look like a real size.
    EXPECT_EQ(SizeCalculator::size(item("wide"), readFailingAfterFirstBatch, helpers), 0);
    // The loss must stay within the folder that failed: the root lacks exactly what that folder
    // holds, and nested, which does not contain it, keeps its full size.
    EXPECT_EQ(SizeCalculator::size(root, readFailingAfterFirstBatch, helpers),
        test::allocatedBytes(root) - test::allocatedBytes(item("wide")));
    EXPECT_EQ(SizeCalculator::size(item("nested"), readFailingAfterFirstBatch, helpers),
        test::allocatedBytes(item("nested")));
}

TEST_F(SizeCalculatorFailingListing, SubfoldersHelpersTookOverCountNothingWhenTheirParentsListingFails)
{
    // With 600 subfolders, helpers may have finished some before the parent's second batch fails.
    // What they found has to be dropped along with the parent.
    failListingOf("wide-folders");
    SizeHelpers helpers(4);
    EXPECT_EQ(SizeCalculator::size(item("wide-folders"), readFailingAfterFirstBatch, helpers), 0);
    EXPECT_EQ(SizeCalculator::size(dir->filePath("root"), readFailingAfterFirstBatch, helpers),
        test::allocatedBytes(dir->filePath("root")) - test::allocatedBytes(item("wide-folders")));
}

// Empty files add to the number of entries, which is what decides when a stop is noticed, without
// needing data on the disk.
void writeEmptyFiles(const QString& folder, int count)
{
    for (int i = 0; i < count; ++i)
        writeFile(QString("%1/f%2").arg(folder).arg(i), 0);
}

TEST(SizeCalculatorStopTest, FewerThan512EntriesAreMeasuredDespiteAStop)
{
    QTemporaryDir dir;
    // 510 empty files and one more make 511 entries, one short of the point where a stop is looked
    // at, so a stop requested beforehand goes unnoticed.
    writeEmptyFiles(dir.path(), 510);
    writeFile(dir.filePath("last"), 4096);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(SizeCalculator::size(dir.path(), stop.get_token()), test::allocatedBytes(dir.path()));
}

TEST(SizeCalculatorStopTest, StopsAtThe512thEntry)
{
    QTemporaryDir dir;
    // The folder sub and its 511 files make 512 entries, so the count has to run on from one
    // folder into the next. The first measurement shows that reaching 512 does no harm without a
    // stop.
    writeEmptyFiles(dir.filePath("sub"), 511);
    std::stop_source stop;
    EXPECT_EQ(SizeCalculator::size(dir.path(), stop.get_token()), test::allocatedBytes(dir.path()));
    stop.request_stop();
    EXPECT_THROW(SizeCalculator::size(dir.path(), stop.get_token()), CancellationError);
}

TEST(SizeCalculatorStopTest, AStopSeenByAHelperEndsTheWholeMeasurement)
{
    QTemporaryDir dir;
    // Each subfolder alone has more than 512 entries, so the stop is met inside whichever one is
    // walked. If that happens in a helper, the error still has to reach the caller instead of
    // ending as a partial size.
    for (int i = 0; i < 4; ++i)
        writeEmptyFiles(dir.filePath(QString("sub%1").arg(i)), 600);
    SizeHelpers helpers(4);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(SizeCalculator::size(dir.path(), helpers, stop.get_token()), CancellationError);
}

// Mounts a file system (or binds a folder) for the test's life; false when the system refuses.
class Mount {
public:
    // Creates the target folder when needed. A refused mount is not an error here; it only leaves
    // the object false, and the test decides what follows.
    Mount(const QString& source, const QString& target, const char* type, unsigned long flags)
        : m_target(QFile::encodeName(target))
    {
        QDir().mkpath(target);
        m_mounted
            = ::mount(QFile::encodeName(source).constData(), m_target.constData(), type, flags, nullptr) == 0;
    }
    // MNT_DETACH takes the mount out of the tree at once, even if something still uses it. A Mount
    // must be declared after its QTemporaryDir, so that it ends first and the folder's removal
    // does not go through the bind into the files behind it.
    ~Mount()
    {
        if (m_mounted) ::umount2(m_target.constData(), MNT_DETACH);
    }
    // A copy would unmount the same target a second time.
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    explicit operator bool() const { return m_mounted; }

private:
    QByteArray m_target;
    bool m_mounted = false;
};

// What a mount holds lies elsewhere: an item never measures it, whether the mount lies inside the item or
// is the item itself.
TEST(SizeCalculatorMountTest, NeverMeasuresThroughAMountPoint)
{
    QTemporaryDir dir;
    const QString item = dir.filePath("node_modules");
    writeFile(item + "/own", 10'000);
    writeFile(dir.filePath("elsewhere/big"), 200'000);
    Mount tmpfs("tmpfs", item + "/tmpfs", "tmpfs", 0);
    if (!tmpfs) MOSSGATE_SKIP_WHEN_REFUSED("mounting is refused here");
    // Written after the mount, so the file lands in the tmpfs and not in the folder beneath it.
    writeFile(item + "/tmpfs/big", 200'000);
    // A bind from the same file system keeps the same device number, so comparing devices, which
    // is enough to notice the tmpfs, would not reveal this one.
    Mount bind(dir.filePath("elsewhere"), item + "/bound", nullptr, MS_BIND);
    ASSERT_TRUE(bind);
    SizeHelpers helpers(2);
    const qint64 file = SizeCalculator::size(item + "/own");
    ASSERT_GT(file, 0);
    // Only the file and the item's own folder remain: neither mount point adds anything, not even
    // blocks of its own.
    const qint64 own = file + ownBlocks(item);
    EXPECT_EQ(SizeCalculator::size(item), own);
    EXPECT_EQ(SizeCalculator::size(item, helpers), own);
    for (const char* mounted : { "/tmpfs", "/tmpfs/", "/bound" }) {
        EXPECT_EQ(SizeCalculator::size(item + mounted), 0) << mounted;
        EXPECT_EQ(SizeCalculator::size(item + mounted, helpers), 0) << mounted;
    }
    EXPECT_GT(SizeCalculator::size(item + "/tmpfs/big"), 0) << "a file inside a mount is itself";
    // The results are the item, the mount point with 0, a file inside the bind and a plain file.
    // The third has its full size although the walk of the item never goes there, just as if it
    // were asked for alone.
    EXPECT_EQ(SizeCalculator::sizes(item, { item + "/tmpfs", item + "/bound/big", item + "/own" }, helpers),
        QList<qint64>({ own, 0, SizeCalculator::size(dir.filePath("elsewhere/big")), file }));
}

// A hard link at `link`, its folder made first.
void linkInto(const QString& existing, const QString& link)
{
    // link() does not create missing folders.
    QDir().mkpath(QFileInfo(link).absolutePath());
    hardLink(existing, link);
}

struct FreedCase {
    const char* name;
    QStringList removed; // relative to the home
};

// A home where a pnpm store shares most of its files with a project's node_modules, a Gradle cache shares a
// jar with a project's build folder, and one folder holds two links of one file.
class FreedSpaceOnDisk : public ::testing::TestWithParam<FreedCase> {
protected:
    // Built afresh for each test, since some remove folders. react and guava.jar end up with two
    // links each and lodash with three: one in the store and two in different node_modules
    // folders. unused and okio.jar have one link, so removing their folder always frees them.
    void SetUp() override
    {
        writeFile(path("pnpm-store/v3/files/00/react"), 600'000);
        writeFile(path("pnpm-store/v3/files/01/lodash"), 400'000);
        writeFile(path("pnpm-store/v3/files/02/unused"), 90'000);
        linkInto(path("pnpm-store/v3/files/00/react"), path("monorepo/node_modules/.pnpm/react/index.js"));
        linkInto(path("pnpm-store/v3/files/01/lodash"), path("monorepo/node_modules/.pnpm/lodash/index.js"));
        linkInto(path("pnpm-store/v3/files/01/lodash"), path("monorepo/packages/ui/node_modules/lodash.js"));
        writeFile(path("monorepo/node_modules/.modules.yaml"), 200);
        writeFile(path("gradle/caches/modules-2/guava.jar"), 300'000);
        writeFile(path("gradle/caches/modules-2/okio.jar"), 100'000);
        linkInto(path("gradle/caches/modules-2/guava.jar"), path("android-app/build/libs/guava.jar"));
        writeFile(path("twice/one"), 20'000);
        linkInto(path("twice/one"), path("twice/two"));
    }

    QString path(const QString& relative) const { return m_home.filePath(relative); }

    QTemporaryDir m_home;
};

TEST_P(FreedSpaceOnDisk, FreesWhatRemovingTheFoldersGivesBack)
{
    // A file is given back only when its last link goes. With the store and monorepo/node_modules
    // removed, both links of react are gone and its blocks are freed, while lodash keeps its third
    // link in packages/ui and frees nothing.
    FreedSpace together;
    for (const QString& folder : GetParam().removed)
        together.set(folder, SizeCalculator::measurement(path(folder)));
    // The tree holds every link of its files, so what a removal takes off what the disk reports for it is
    // exactly what the disk gets back.
    const qint64 before = test::diskBytes(m_home.path());
    // Removal starts only after all folders are measured, because deleting one lowers the link
    // counts that the next measurement would read.
    for (const QString& folder : GetParam().removed)
        ASSERT_TRUE(QDir(path(folder)).removeRecursively());
    EXPECT_EQ(together.bytes(), before - test::diskBytes(m_home.path()));
}

// The cases take the links of a shared file away step by step: one, some, then all, as for lodash,
// which is freed only when both node_modules folders go with the store.
INSTANTIATE_TEST_SUITE_P(Homes, FreedSpaceOnDisk,
    ::testing::Values(FreedCase { "node_modules beside its store", { "monorepo/node_modules" } },
        FreedCase { "the pnpm store beside node_modules", { "pnpm-store" } },
        FreedCase { "the store with one of the two node_modules", { "pnpm-store", "monorepo/node_modules" } },
        FreedCase { "the store with every node_modules",
            { "pnpm-store", "monorepo/node_modules", "monorepo/packages/ui/node_modules" } },
        FreedCase { "a cache with a jar linked from a project", { "gradle/caches" } },
        FreedCase {
            "the cache with the build folder that links its jar", { "gradle/caches", "android-app/build" } },
        FreedCase { "a folder holding both links of a file", { "twice" } }),
    [](const auto& info) { return test::caseName(info.param.name); });

// Why a folder frees less than its size: a file linked twice inside it counts once, one linked from
// outside stays.
TEST_F(FreedSpaceOnDisk, TellsLinksInsideFromLinksOutside)
{
    struct Case {
        const char* folder;
        FreedSpace::Alone expected; // bytes left out: checked against the disk above
    };
    // The bytes come first and are left at 0. twice holds one file with two links, both inside.
    // monorepo holds two of lodash's three links, but the third is in the store, so lodash counts
    // as linked from outside, and with react that makes 2. gradle shares only guava.jar, hence 1.
    for (const Case& c : { Case { "twice", { 0, 1, 2, 0 } }, Case { "monorepo/node_modules", { 0, 0, 0, 2 } },
             Case { "monorepo", { 0, 0, 0, 2 } }, Case { "pnpm-store", { 0, 0, 0, 2 } },
             Case { "gradle", { 0, 0, 0, 1 } } }) {
        const Measurement measured = SizeCalculator::measurement(path(c.folder));
        FreedSpace::Alone alone = FreedSpace::alone(measured);
        EXPECT_EQ(alone.bytes, FreedSpace::of(measured)) << c.folder;
        // Already checked above, so it is cleared to let the remaining fields be compared in one
        // go.
        alone.bytes = 0;
        EXPECT_EQ(alone, c.expected) << c.folder;
    }
    // Both links lie inside the folder, so removing it frees all that the disk reports for it.
    EXPECT_EQ(FreedSpace::of(SizeCalculator::measurement(path("twice"))), test::diskBytes(path("twice")));
}

TEST_F(FreedSpaceOnDisk, TakingAFolderBackOutLeavesWhatTheOthersFreeAlone)
{
    const Measurement store = SizeCalculator::measurement(path("pnpm-store"));
    const Measurement modules = SizeCalculator::measurement(path("monorepo/node_modules"));
    FreedSpace space;
    space.set("modules", modules);
    space.set("store", store);
    space.set("store", store); // counted once under its key
    // While both folders were in, both links of react were covered and it counted as freed.
    // Without modules one link is outside again, so its bytes must come back off.
    space.remove("modules");
    EXPECT_EQ(space.bytes(), FreedSpace::of(store));
    // react and lodash are still linked from the monorepo, so the store alone frees less than its
    // size.
    EXPECT_LT(FreedSpace::of(store), store.bytes);
    space.remove("store");
    // Removing a key that was never set changes nothing, so the total returns exactly to 0.
    space.remove("never there");
    EXPECT_EQ(space.bytes(), 0);
    EXPECT_TRUE(space.keys().isEmpty());
}

} // namespace
