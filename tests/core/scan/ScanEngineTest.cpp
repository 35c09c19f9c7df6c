/*
 * Runs ScanEngine over small trees built in a temporary folder and checks the recorded events:
 * their order, the projects and items found, and the sizes against the disk. Whole scans go
 * through recordScan, whose optional callback asks for a stop by returning true; one test calls
 * ScanEngine::scan itself to cancel from outside the sink. Repository grouping, the concurrency
 * width and the measuring of sizes are also tested alone, the last with watchers that make the
 * measurements wait for one another. Expected paths are built from the fixture's canonical root,
 * because they are compared as plain strings with the URLs in the events.
 */
#include "core/scan/ScanEngineTestSupport.h"

#include "git/CanonicalURL.h"
#include "scan/ProjectExaminer.h"
#include "scan/RepoGroup.h"
#include "scan/look/FolderWatcher.h"

#include "support/FixtureTree.h"
#include "support/RefusingOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;
using testsupport::makeSymlink;
using testsupport::makeTree;

namespace {

// Creates the parent folders too. A failed ASSERT returns from this helper only, so the calling
// test is marked as failed but runs on.
void writeBytes(const QString& path, qint64 length)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(length, 'x')), length);
}

using testsupport::refusing;

class ScanEngineTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it. The tests cut root.size() + 1
    // characters off project URLs, which works only while both spell the root alike.
    QString root = QDir::cleanPath(canonicalURL(dir.path()));

    QString at(const QString& relative) const { return root + "/" + relative; }
};

// Takes the path as bytes, since a QString cannot carry a name that is not valid UTF-8. The parent
// folder must exist already.
void writeRaw(const QByteArray& path, qint64 length)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, QByteArray(length, 'x').constData(), length), length);
    ::close(fd);
}

// Draws a new random id at each call, so a test that compares projects has to keep the object and
// use it again in what it expects.
Project projectAt(const QString& url, std::optional<QString> repo)
{
    return { QUuid::createUuid(), QFileInfo(url).fileName(), url, { "package.json" }, std::move(repo),
        std::nullopt };
}

} // namespace

// Roots that give nothing to walk: exactly the root's progress and the end.
struct EmptyRootCase {
    const char* name;
    // Receives the fixture's root, may fill it, and returns the path to scan, which need not
    // exist.
    std::function<QString(const QString& root)> prepare; // returns the root to scan
    bool refuseRoot = false;
};

class ScanEngineEmptyRootTest : public ScanEngineTest,
                                public ::testing::WithParamInterface<EmptyRootCase> { };

TEST_P(ScanEngineEmptyRootTest, GivesOnlyTheRootProgressAndTheEnd)
{
    const QString scanned = GetParam().prepare(root);
    ScanEngine::Parameters parameters;
    // Fails as open() does, with -1 and errno set. Permission bits would not do here, since a test
    // run as the superuser could read the folder regardless.
    if (GetParam().refuseRoot)
        parameters.opener = [](int, const char*) {
            errno = EACCES;
            return -1;
        };
    const RecordedScan log = recordScan(scanned, {}, parameters);

    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(std::get<ScanEvents::Progress>(log.events[0]).currentPath, scanned);
    EXPECT_TRUE(is<ScanEvents::ScanCompleted>(log.events[1]));
}

INSTANTIATE_TEST_SUITE_P(Roots, ScanEngineEmptyRootTest,
    ::testing::Values(EmptyRootCase { "empty", [](const QString& root) { return root; } },
        EmptyRootCase { "unlistable",
            [](const QString& root) {
                // The root holds a marker and a node_modules folder, so an engine that did read it
                // would send more than the two expected events.
                makeTree(root, { "package.json", "node_modules/a" });
                return root;
            },
            true },
        EmptyRootCase { "missing", [](const QString& root) { return root + "/gone"; } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanEngineWidthTest, IsTheProcessorCountButAtLeastTwo)
{
    // Zero is what the standard library reports when it cannot tell the number of processors, so
    // it must give a usable width as well.
    EXPECT_EQ(ScanEngine::concurrencyWidth(0), 2);
    EXPECT_EQ(ScanEngine::concurrencyWidth(1), 2);
    EXPECT_EQ(ScanEngine::concurrencyWidth(2), 2);
    EXPECT_EQ(ScanEngine::concurrencyWidth(8), 8);
}

// Groups stand in the order in which their first project appears. The nested project joins group 0
// although loose1 comes between them, and the two projects without a repository stay apart instead
// of sharing a group for "none".
TEST(RepoGroupTest, GroupsByRepositoryAndGivesEveryProjectWithoutOneItsOwnGroup)
{
    const Project outer = projectAt("/w/app", "/w/app");
    const Project loose1 = projectAt("/w/loose/a", std::nullopt);
    const Project nested = projectAt("/w/app/packages/ui", "/w/app");
    const Project loose2 = projectAt("/w/loose/b", std::nullopt);
    const Project other = projectAt("/w/other", "/w/other");

    const QList<RepoGroup> groups = RepoGroup::byRepository({ outer, loose1, nested, loose2, other });

    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[0], (RepoGroup { "/w/app", { outer, nested } }));
    EXPECT_EQ(groups[1], (RepoGroup { std::nullopt, { loose1 } }));
    EXPECT_EQ(groups[2], (RepoGroup { std::nullopt, { loose2 } }));
    EXPECT_EQ(groups[3], (RepoGroup { "/w/other", { other } }));
}

TEST_F(ScanEngineTest, ProjectsOutsideRepositoriesAreClassifiedAndMeasuredInOrder)
{
    makeTree(root,
        { "web/package.json", "web/build/", "py/requirements.txt", "py/.venv/lib/", "rust/Cargo.toml" });
    writeBytes(at("web/node_modules/left-pad/index.js"), 10'000);
    // Lists left-pad, the one package written above, and has to name whatever packages the folder
    // holds if more are added.
    ASSERT_TRUE(writeHiddenLockfile(at("web/node_modules"), { "left-pad" }));
    writeBytes(at("web/build/app.js"), 3000);
    writeBytes(at("py/.venv/lib/python3.11/site-packages/six/six.py"), 70'000);
    // pip's record of it, written after it.
    QFile record(at("py/.venv/lib/python3.11/site-packages/six-1.16.0.dist-info/RECORD"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record.fileName()).path()));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    // The 70000 is the length of six.py as written above, so the two change together. RECORD's row
    // for itself leaves hash and size empty, as the wheel format has it.
    record.write("six/six.py,,70000\nsix-1.16.0.dist-info/RECORD,,\n");
    // QFile buffers its writes and this object lives until the test ends; without the close the
    // scan could read an empty record.
    record.close();
    writeBytes(at("rust/target/debug/deps/app-1f2e"), 200'000);

    const RecordedScan log = recordScan(root);

    expectEngineOrder(log);
    expectSizesMatchTheDisk(log);
    ASSERT_EQ(log.projects().size(), 3);
    for (const Project& project : log.projects())
        EXPECT_EQ(log.detailsOf(project.url), GitDetails::notARepo()) << qPrintable(project.url);
    EXPECT_EQ(itemSummaries(*log.itemsOf(at("web"))),
        QStringList({ "build:buildOutput:caution", "node_modules:dependencies:safe" }));
    EXPECT_EQ(itemSummaries(*log.itemsOf(at("py"))), QStringList({ ".venv:virtualEnv:safe" }));
    EXPECT_EQ(itemSummaries(*log.itemsOf(at("rust"))), QStringList({ "target:buildOutput:safe" }));
}

TEST_F(ScanEngineTest, ProjectWithoutCandidatesStillGetsItsEmptyItems)
{
    makeTree(root, { "go.mod", "main.go" });
    const RecordedScan log = recordScan(root);
    expectEngineOrder(log);
    // Tells an items event with an empty list from no items event at all. The root is itself the
    // project here.
    ASSERT_TRUE(log.itemsOf(root));
    EXPECT_TRUE(log.itemsOf(root)->isEmpty());
}

// A sink that holds each size event until `window` of them are inside at once (or the items run out),
// so that the test sees the measurements overlap; and records on which threads they ran.
class OverlapProbe {
public:
    OverlapProbe(int window, int total)
        : m_window(window)
        , m_remaining(total)
    {
    }

    // Counts the caller in, then blocks it until the gate opens. With a window of 4, the first
    // three callers wait; the fourth raises m_inside to 4, passes at once and opens the gate for
    // the others. When fewer callers than the window are left, m_remaining reaching 0 lets them
    // go.
    void arrive(const QUuid& item)
    {
        std::unique_lock lock(m_mutex);
        m_threads.insert(std::this_thread::get_id());
        ++m_sizes[item];
        m_largestOverlap = std::max(m_largestOverlap, ++m_inside);
        --m_remaining;
        m_changed.notify_all();
        // The bound only keeps a broken engine from hanging the test run.
        m_changed.wait_for(lock, std::chrono::seconds(30),
            [this] { return m_open || m_inside >= m_window || m_remaining == 0; });
        // Stays set for good. By the time the waiting threads wake, the fourth has left and
        // m_inside is 3, so without this flag they would go on waiting. A wait that times out
        // opens the gate too, so an engine measuring one by one costs a single bound and not one
        // for each item.
        m_open = true;
        --m_inside;
    }

    // Guards the fields below while measurements run. The test reads them without it, and so only
    // after measureSizes has returned.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::thread::id> m_threads;
    // Arrivals for each item; the test expects exactly one.
    QHash<QUuid, int> m_sizes;
    int m_window;
    int m_remaining;
    int m_inside = 0;
    int m_largestOverlap = 0;
    bool m_open = false;
};

// Shows the probe an item as the walk that measures it lists the item's own folder.
class ArrivingWatcher final : public FolderWatcher {
public:
    ArrivingWatcher(OverlapProbe& probe, const QUuid& item)
        : m_probe(probe)
        , m_item(item)
    {
    }

    FolderLook::Step listed(const FolderLook::Folder& folder) override
    {
        // Depth 0 is the item's own folder. Without this check an item with subfolders would
        // arrive once for each of them. The call blocks the measuring thread, which is what makes
        // the overlap visible.
        if (folder.depth == 0) m_probe.arrive(m_item);
        return FolderLook::Step::enter;
    }
    std::optional<unsigned> enter(const FolderLook::Folder&, const DirectoryEntry&) override { return 0u; }
    void missed(FolderLook::End, const FolderLook::Folder&) override
    {
        ADD_FAILURE() << "a folder was missed";
    }

private:
    // Borrowed, so the probe has to outlive its watchers; the test declares it before them.
    OverlapProbe& m_probe;
    QUuid m_item;
};

TEST_F(ScanEngineTest, MeasuresAtMostFourItemsOfAProjectAtOnceAndEachOnce)
{
    QList<CleanableItem> items;
    for (int i = 0; i < 10; ++i) {
        // Lengths run from 1000 to 10000. With 4 KiB blocks, the files of items 0 to 3 take one
        // block, 4 to 7 two, and 8 and 9 three, so results given in the wrong order show up.
        writeBytes(at(QString("item%1/file").arg(i)), 1000 * (i + 1));
        items.append(
            { QUuid::createUuid(), QUuid(), at(QString("item%1").arg(i)), QString("item%1").arg(i) });
    }
    OverlapProbe probe(ScanEngine::sizeWindow, 10);
    // Owns the watchers, while shown holds plain pointers to them in the order of items. Each sits
    // in its own allocation, so the pointers stay valid when the vector grows.
    std::vector<std::unique_ptr<ArrivingWatcher>> watchers;
    QList<FolderWatcher*> shown;
    for (const CleanableItem& item : items) {
        watchers.push_back(std::make_unique<ArrivingWatcher>(probe, item.id));
        shown.append(watchers.back().get());
    }

    const std::optional<QList<Measurement>> measured = ScanEngine::measureSizes(items, shown, ScanContext {});

    // Written as a number to pin ScanEngine::sizeWindow as well: the probe waits for that many, so
    // another window would give another overlap.
    EXPECT_EQ(probe.m_largestOverlap, 4);
    EXPECT_LE(probe.m_threads.size(), 4u);
    ASSERT_EQ(probe.m_sizes.size(), 10);
    ASSERT_TRUE(measured);
    for (qsizetype index = 0; index < items.size(); ++index) {
        EXPECT_EQ(probe.m_sizes.value(items[index].id), 1);
        EXPECT_EQ((*measured)[index].bytes, test::allocatedBytes(items[index].url));
    }
}

TEST_F(ScanEngineTest, MeasuresNothingOnceStopped)
{
    writeBytes(at("item/file"), 1000);
    std::stop_source stop;
    // Stopped before the call, so the result must be no list at all rather than a list of zero
    // sizes.
    stop.request_stop();
    ScanContext context;
    context.stop = stop.get_token();
    EXPECT_FALSE(
        ScanEngine::measureSizes({ { QUuid::createUuid(), QUuid(), at("item"), "item" } }, {}, context));
}

// Wherever a scan is cancelled, nothing but the one final ScanCompleted follows.
struct CancelCase {
    const char* name;
    // True for the event at which the scan is to be stopped.
    std::function<bool(const ScanEvent&)> cancelAfter;
};

class ScanEngineCancelTest : public ScanEngineTest, public ::testing::WithParamInterface<CancelCase> { };

TEST_P(ScanEngineCancelTest, EndsWithOnlyScanCompletedAfterTheStop)
{
    // Gives every case its event: projects to discover, and folders in them to classify and
    // measure. A case whose event never came would fail at ASSERT_TRUE(stoppedAt).
    for (int i = 0; i < 6; ++i) {
        makeTree(root, { QString("p%1/package.json").arg(i) });
        for (int j = 0; j < 3; ++j)
            writeBytes(at(QString("p%1/node_modules/m%2/index.js").arg(i).arg(j)), 4096);
        makeTree(root, { QString("p%1/dist/").arg(i), QString("p%1/coverage/").arg(i) });
    }
    std::optional<size_t> stoppedAt;
    size_t seen = 0;
    const RecordedScan log = recordScan(root, {}, {}, [&](const ScanEvent& event) {
        ++seen;
        // Keeps the index of the first match only. If the third event matches, seen is 3 and
        // stoppedAt 2, so the log must end with 4 events: indexes 0 to 2 and ScanCompleted at 3.
        // From then on the callback keeps answering true.
        if (!stoppedAt && GetParam().cancelAfter(event)) stoppedAt = seen - 1;
        return stoppedAt.has_value();
    });

    expectEngineOrder(log);
    ASSERT_TRUE(stoppedAt);
    ASSERT_EQ(log.events.size(), *stoppedAt + 2) << "events followed the stop";
    EXPECT_TRUE(is<ScanEvents::ScanCompleted>(log.events.back()));
}

INSTANTIATE_TEST_SUITE_P(Points, ScanEngineCancelTest,
    ::testing::Values(CancelCase { "walkProgress", is<ScanEvents::Progress> },
        CancelCase { "walkProject", is<ScanEvents::ProjectDiscovered> },
        CancelCase { "phaseA", is<ScanEvents::GitStatusUpdated> },
        CancelCase { "phaseB", is<ScanEvents::ItemsClassified> },
        CancelCase { "sizes", is<ScanEvents::SizeUpdated> }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanEngineTest, CancelFromAnotherThreadEndsTheScanWithOneScanCompleted)
{
    for (int i = 0; i < 20; ++i)
        makeTree(root, { QString("p%1/package.json").arg(i), QString("p%1/node_modules/x/y").arg(i) });
    std::mutex mutex;
    RecordedScan log;
    // The sink may run on the engine's threads, hence the mutex. It uses log and mutex by
    // reference, so both are declared before run.
    const auto run = ScanEngine::scan(root, {}, [&](const ScanEvent& event) {
        std::lock_guard lock(mutex);
        log.events.push_back(event);
    });
    // Called without holding the mutex, which the sink needs to finish an event already under way.
    run->cancel();
    size_t atCancel = 0;
    {
        std::lock_guard lock(mutex);
        // Counted after cancel() has returned, so only ScanCompleted may still come: 7 events here
        // allow at most 8 at the end, or 7 if the scan was already over.
        atCancel = log.events.size();
    }
    run->wait();
    run->cancel(); // a second cancel after the end changes nothing

    expectEngineOrder(log);
    EXPECT_LE(log.events.size(), atCancel + 1);
}

TEST_F(ScanEngineTest, UnreadableFoldersAreLeftOutAndTheRestIsScanned)
{
    makeTree(root,
        { "open/package.json", "locked/package.json", "locked/node_modules/b", "outer/Cargo.toml",
            "outer/locked/package.json" });
    writeBytes(at("open/node_modules/a/data"), 5000);
    ASSERT_TRUE(writeHiddenLockfile(at("open/node_modules"), { "a" }));

    // Refuses through the opener, not by permissions. The name occurs at two depths: the project
    // locked is not found, while outer is still found by its own Cargo.toml, without the project
    // inside it.
    const RecordedScan log = recordScan(root, {}, { .opener = refusing({ "locked" }) });

    expectEngineOrder(log);
    QStringList found;
    for (const Project& project : log.projects())
        found.append(project.url.mid(root.size() + 1));
    found.sort();
    EXPECT_EQ(found, QStringList({ "open", "outer" }));
    EXPECT_EQ(itemSummaries(*log.itemsOf(at("open"))), QStringList({ "node_modules:dependencies:safe" }));
    expectSizesMatchTheDisk(log);
}

TEST_F(ScanEngineTest, OddNamesAndLinkLoopsGiveAClearOutcome)
{
    const QString newline = "two\nlines";
    makeTree(root, { newline + "/package.json", "loops/package.json" });
    writeBytes(at(newline + "/node_modules/m/index.js"), 9000);
    writeBytes(at("loops/node_modules/m/index.js"), 6000);
    ASSERT_TRUE(writeHiddenLockfile(at(newline + "/node_modules"), { "m" }));
    ASSERT_TRUE(writeHiddenLockfile(at("loops/node_modules"), { "m" }));
    // Leads from m back to node_modules, and the next link back to the whole project, so a walk
    // that followed either would go round in circles. linked_modules must not become a second item
    // beside the real folder.
    makeSymlink("..", at("loops/node_modules/m/up"));
    makeSymlink(at("loops"), at("loops/node_modules/self"));
    makeSymlink(at("loops/node_modules"), at("loops/linked_modules"));
    // Lies beside the temporary folder, not in it, so the fixture does not delete it and the test
    // removes it after the scan. Following the link would add the 1,000,000 bytes to the item's
    // size.
    const QString outside = dir.path() + "-outside";
    writeBytes(outside + "/big", 1'000'000);
    makeSymlink(outside, at("loops/node_modules/outside"));
    // Names that are not valid UTF-8: such a project is left out of the walk, but a file inside an item
    // counts towards its size, as find counts it.
    const QByteArray badProject = QFile::encodeName(root) + "/bad\xff";
    // Made with the system call because QDir takes its paths as QString.
    ASSERT_EQ(::mkdir(badProject.constData(), 0755), 0);
    writeRaw(badProject + "/package.json", 10);
    const QByteArray badFolder = QFile::encodeName(at("loops/node_modules/m")) + "/bad\xff\xfe";
    ASSERT_EQ(::mkdir(badFolder.constData(), 0755), 0);
    writeRaw(badFolder + "/payload", 20'000);

    const RecordedScan log = recordScan(root);
    QDir(outside).removeRecursively();

    expectEngineOrder(log);
    QStringList found;
    for (const Project& project : log.projects())
        found.append(project.url.mid(root.size() + 1));
    found.sort();
    EXPECT_EQ(found, QStringList({ "loops", newline }));
    EXPECT_EQ(itemSummaries(*log.itemsOf(at(newline))), QStringList({ "node_modules:dependencies:safe" }));
    EXPECT_EQ(itemSummaries(*log.itemsOf(at("loops"))), QStringList({ "node_modules:dependencies:safe" }));
    expectSizesMatchTheDisk(log);
}

TEST_F(ScanEngineTest, RootThatVanishesMidScanStillEndsCleanly)
{
    for (int i = 0; i < 4; ++i)
        makeTree(root, { QString("p%1/package.json").arg(i), QString("p%1/node_modules/m/file").arg(i) });
    bool removed = false;
    const RecordedScan log = recordScan(root, {}, {}, [&](const ScanEvent& event) {
        // Deletes the tree from within the sink, at the first project, while the scan is still
        // running. The callback returns false throughout, so the scan has to come to its end
        // without being cancelled.
        if (!removed && is<ScanEvents::ProjectDiscovered>(event)) removed = QDir(root).removeRecursively();
        return false;
    });

    ASSERT_TRUE(removed);
    QDir().mkpath(root); // for the fixture's own clean-up
    expectEngineOrder(log);
    // Only the project reported before the removal. Any size that still arrives must be 0, and the
    // loop also accepts that none does.
    EXPECT_EQ(log.projects().size(), 1);
    for (const auto& size : log.all<ScanEvents::SizeUpdated>())
        EXPECT_EQ(size.bytes, 0);
}
