// The door's second look, right before an item moves: a program working inside keeps it, and so does what
// the scan's look would now hold back; what grew is measured as it went.

#include "trash/TrashService.h"

#include "base/Descriptor.h"
#include "core/scan/ScanEngineTestSupport.h"
#include "scan/look/ItemLook.h"
#include "support/AllocatedBytes.h"
#include "support/CommandedProcess.h"
#include "support/DiskInside.h"
#include "support/HoldingProcess.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TrashHomeTest.h"
#include "support/WithoutReadingRights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vellumtide;
using vellumtide::test::HoldingProcess;
using vellumtide::test::TempHome;

namespace {

// Every line the door kept an item with, for an expectation that failed.
std::string keptLines(const TrashOutcome& outcome)
{
    QStringList lines;
    for (const TrashFailure& failure : outcome.failures)
        lines << failure.url + ": " + failure.message;
    return lines.join('\n').toStdString();
}

// A project with a pre-selected build folder and node_modules, as a scan leaves them.
class TrashDoorAgainTest : public test::TrashHomeTest {
protected:
    TrashDoorAgainTest()
        : TrashHomeTest("work")
    {
    }

    void SetUp() override
    {
        TrashHomeTest::SetUp();
        home.writeFile("work/app/package.json", "{ \"scripts\": { \"build\": \"vite build\" } }\n");
        home.writeFile("work/app/node_modules/left-pad/lib/deep/index.js", QByteArray(9'000, 'l'));
        home.writeFile("work/app/node_modules/.package-lock.json",
            "{ \"lockfileVersion\": 3, \"packages\": { \"node_modules/left-pad\": {} } }\n");
        home.writeFile("work/app/dist/bundle.js", QByteArray(5'000, 'd'));
    }

    QString app(const QString& relative) const { return root + "/app/" + relative; }

    // The items as the scan found them: looked at again at the door.
    // One item more than a run of `steps` holds, each a chunk of the app, so that the last moves in a run of
    // its own.
    QList<TrashService::Item> chunksBeyondOneRun(const TrashService::Steps& steps) const
    {
        QList<TrashService::Item> items;
        for (int chunk = 0; chunk <= steps.itemsPerReading; ++chunk) {
            home.writeFile(QStringLiteral("work/app/chunks/%1/part.js").arg(chunk), "part\n");
            items.append(TrashService::itemAt(
                app(QStringLiteral("chunks/%1").arg(chunk)), TrashService::Claim::project));
        }
        return items;
    }

    QList<TrashService::Item> scanned(const QStringList& relatives) const
    {
        QList<TrashService::Item> items;
        for (const QString& relative : relatives) {
            TrashService::Item item = TrashService::itemAt(app(relative), TrashService::Claim::project);
            item.lookAgain = true;
            items.append(item);
        }
        return items;
    }

    QStringList trashed() const
    {
        return QDir(homeTrash() + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

// How a program uses an item: its working folder, or a file it holds open, deep inside.
struct UseCase {
    const char* name;
    QString workingFolder; // relative to the project, or empty
    QString heldFile; // likewise
    // Made first: a named pipe at the held file, another disk mounted at a folder, a repository cloned in
    // (which the look would hold the item back for, in words of its own).
    bool pipe = false;
    QString diskAt = {};
    QString repositoryAt = {};
};

class TrashDoorInUseTest : public TrashDoorAgainTest, public ::testing::WithParamInterface<UseCase> { };

TEST_P(TrashDoorInUseTest, AProgramUsingAnItemKeepsItNamedAndTheOthersGo)
{
    const UseCase& use = GetParam();
    const QList<TrashService::Item> items = scanned({ "node_modules", "dist" });
    std::optional<vellumtide::test::DiskInside> disk;
    if (!use.diskAt.isEmpty()) {
        disk.emplace(app(use.diskAt));
        if (!disk->isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk->skipReason().toStdString());
        home.writeFile("work/app/" + use.heldFile, "on the other disk\n");
    }
    if (!use.repositoryAt.isEmpty()) {
        ASSERT_EQ(QProcess::execute("git", { "init", "-q", app(use.repositoryAt) }), 0);
    }
    // A pipe opens for reading once it has a writer: this process, which the door does not count.
    Descriptor writer;
    if (use.pipe) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(app(use.heldFile)).constData(), 0644), 0);
        writer = Descriptor(::open(QFile::encodeName(app(use.heldFile)).constData(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(writer.isOpen());
    }
    HoldingProcess sim(QStringLiteral("sim"),
        use.workingFolder.isEmpty() ? QString() : app(use.workingFolder),
        use.heldFile.isEmpty() ? QString() : app(use.heldFile));
    ASSERT_TRUE(sim.isRunning());

    const TrashOutcome outcome = TrashService::trash(items, root);

    EXPECT_EQ(outcome.trashed, QStringList { app("dist") });
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures.first().url, app("node_modules"));
    EXPECT_EQ(outcome.failures.first().message,
        QStringLiteral("Not moved: in use by sim (process %1)").arg(sim.pid()));
    EXPECT_TRUE(QFileInfo::exists(app("node_modules/left-pad/lib/deep/index.js")));
    EXPECT_EQ(trashed(), QStringList { "dist" });
}

const UseCase useCases[] = {
    { "working folder deep inside", "node_modules/left-pad/lib/deep", {} },
    { "file held open deep inside", {}, "node_modules/left-pad/lib/deep/index.js" },
    { "named pipe held open inside", {}, "node_modules/left-pad/lib/events", true },
    { "file held open on a disk mounted inside", {}, "node_modules/.cache/blob", false,
        "node_modules/.cache" },
    { "working folder in a repository cloned in since the scan", "node_modules/hotfix", {}, false, {},
        "node_modules/hotfix" },
};

INSTANTIATE_TEST_SUITE_P(Uses, TrashDoorInUseTest, ::testing::ValuesIn(useCases),
    [](const ::testing::TestParamInfo<UseCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// A folder inside an item that can't be listed, or whose entries can't be stat'ed, leaves who works inside
// untold: the item stays with that doubt, never "nobody", named alike whether the door looks at it again (one
// walk for the look, the size and the asking) or only asks.
struct UnreadableCase {
    const char* name;
    mode_t mode; // of node_modules/left-pad/lib
    QString named; // what the doubt names, in the project
    bool lookAgain;
};

class TrashDoorUnreadableTest : public TrashDoorAgainTest,
                                public ::testing::WithParamInterface<UnreadableCase> { };

TEST_P(TrashDoorUnreadableTest, KeepsTheItemWithADoubtNamingWhatCouldNotBeRead)
{
    const UnreadableCase& unreadable = GetParam();
    QList<TrashService::Item> items = scanned({ "node_modules", "dist" });
    items[0].lookAgain = unreadable.lookAgain;
    const QByteArray lib = QFile::encodeName(app("node_modules/left-pad/lib"));
    ASSERT_EQ(::chmod(lib.constData(), unreadable.mode), 0);
    const auto restore = qScopeGuard([&lib] { ::chmod(lib.constData(), 0755); });
    const vellumtide::test::WithoutReadingRights rights;
    if (!rights.isActive()) MOSSGATE_SKIP_WHEN_REFUSED(rights.skipReason().toStdString());

    const TrashOutcome outcome = TrashService::trash(items, root);

    EXPECT_EQ(outcome.trashed, QStringList { app("dist") }) << keptLines(outcome);
    EXPECT_EQ(outcome.failures,
        (QList<TrashFailure> { { app("node_modules"),
            "Not moved: could not tell whether a program uses it: " + app(unreadable.named)
                + " could not be read: Permission denied" } }));
}

const UnreadableCase unreadableCases[] = {
    { "a folder that can't be listed, looked at again", 0000, "node_modules/left-pad/lib", true },
    { "a folder that can't be listed, only asked", 0000, "node_modules/left-pad/lib", false },
    { "entries that can't be stat'ed, looked at again", 0444, "node_modules/left-pad/lib/deep", true },
    { "entries that can't be stat'ed, only asked", 0444, "node_modules/left-pad/lib/deep", false },
};

INSTANTIATE_TEST_SUITE_P(Folders, TrashDoorUnreadableTest, ::testing::ValuesIn(unreadableCases),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// Who works inside is asked of each run of items right before it moves: a program that starts working in
// the last item once the first has gone keeps the last one.
TEST_F(TrashDoorAgainTest, AProgramStartedInTheLastItemAfterTheFirstMovedKeepsIt)
{
    TrashService::Steps steps;
    const QList<TrashService::Item> items = chunksBeyondOneRun(steps);
    const QString last = items.last().url;
    std::optional<HoldingProcess> server;
    steps.rename = [&](int from, const char* name, int to, const char* newName) {
        const int moved = TrashService::renameIntoTrash(from, name, to, newName);
        if (!server) server.emplace(QStringLiteral("vite"), last);
        return moved;
    };

    const TrashOutcome outcome = TrashService::trash(items, root, {}, steps);

    ASSERT_TRUE(server && server->isRunning());
    EXPECT_EQ(outcome.trashed.size(), items.size() - 1);
    EXPECT_FALSE(outcome.trashed.contains(last));
    EXPECT_EQ(outcome.failures,
        (QList<TrashFailure> {
            { last, QStringLiteral("Not moved: in use by vite (process %1)").arg(server->pid()) } }));
    EXPECT_TRUE(QFileInfo::exists(last + "/part.js"));
}

// A program already running, read at the first run's reading, that closes a file and opens one in the last
// item once the first have gone: the kernel gives it the number it just closed, and the last item stays.
TEST_F(TrashDoorAgainTest, AFileOpenedUnderANumberJustClosedInALaterItemKeepsIt)
{
    TrashService::Steps steps;
    const QList<TrashService::Item> items = chunksBeyondOneRun(steps);
    const QString last = items.last().url;
    test::CommandedProcess editor("bash", test::CommandedProcess::shellLoop());
    ASSERT_TRUE(editor.run("exec 7<" + app("package.json")));
    bool swapped = false;
    steps.rename = [&](int from, const char* name, int to, const char* newName) {
        const int moved = TrashService::renameIntoTrash(from, name, to, newName);
        if (!swapped) swapped = editor.run("exec 7<" + last + "/part.js");
        return moved;
    };

    const TrashOutcome outcome = TrashService::trash(items, root, {}, steps);

    ASSERT_TRUE(swapped);
    EXPECT_EQ(outcome.trashed.size(), items.size() - 1);
    EXPECT_EQ(outcome.failures,
        (QList<TrashFailure> {
            { last, QStringLiteral("Not moved: in use by bash (process %1)").arg(editor.pid()) } }))
        << keptLines(outcome);
    EXPECT_TRUE(QFileInfo::exists(last + "/part.js"));
}

// A bound is for silence, never for size: an item whose walk takes far longer than the bound (a node_modules
// of 600,000 files on a cold cache) but never stops advancing is waited for, looked at, measured and moved.
TEST_F(TrashDoorAgainTest, AnItemStillBeingReadPastTheBoundIsWaitedForAndMoves)
{
    QStringList packages { "left-pad" }; // the fixture's own
    for (int package = 0; package < 30; ++package) {
        packages.append(QStringLiteral("pkg-%1").arg(package));
        home.writeFile("work/app/node_modules/" + packages.last() + "/lib/index.js", "module\n");
    }
    home.writeFile("work/app/node_modules/.package-lock.json", test::hiddenLockfile(packages));
    const QList<TrashService::Item> items = scanned({ "node_modules" });
    const QByteArray slow = QFile::encodeName(app("node_modules"));
    TrashService::Steps steps;
    steps.usersTimeout = 2;
    // Some 65 folders of 40 ms each: more than the bound in all, never a fiftieth of it without a step.
    steps.usersListing = [slow](const QByteArray& folder) {
        if (folder.startsWith(slow)) std::this_thread::sleep_for(std::chrono::milliseconds(40));
    };

    const TrashOutcome outcome = TrashService::trash(items, root, {}, steps);

    EXPECT_EQ(outcome.trashed, QStringList { app("node_modules") }) << keptLines(outcome);
    EXPECT_TRUE(outcome.measured.contains(app("node_modules")));
    EXPECT_FALSE(QFileInfo::exists(app("node_modules")));
}

// An item with a folder that stops answering (a stuck FUSE file, a hung share's folder) is that item's doubt,
// named by the folder: the disk answers, so the items after it on the same disk are asked and go.
TEST_F(TrashDoorAgainTest, AFolderThatStopsAnsweringIsItsItemsDoubtAndNotItsDisks)
{
    const QList<TrashService::Item> items = scanned({ "node_modules", "dist" });
    home.writeFile("work/app/.cache/babel.json", "{}\n");
    TrashService::Item small = TrashService::itemAt(app(".cache"), TrashService::Claim::project);
    const QByteArray stuck = QFile::encodeName(app("node_modules/left-pad/lib"));
    // Held until the door has answered: the look's thread is left behind as on a disk that hangs.
    const auto released = std::make_shared<std::atomic<bool>>(false);
    TrashService::Steps steps;
    steps.usersTimeout = 5;
    steps.usersListing = [stuck, released](const QByteArray& folder) {
        for (int wait = 0; folder == stuck && !*released && wait < 6000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };

    const TrashOutcome outcome = TrashService::trash(items + QList { small }, root, {}, steps);
    *released = true;

    EXPECT_EQ(outcome.trashed, QStringList({ app("dist"), app(".cache") })) << keptLines(outcome);
    EXPECT_EQ(outcome.failures,
        (QList<TrashFailure> { { app("node_modules"),
            "Not moved: could not tell whether a program uses it: " + app("node_modules/left-pad/lib")
                + " did not answer within 5 seconds" } }));
    EXPECT_TRUE(QFileInfo::exists(app("node_modules/left-pad/lib/deep/index.js")));
}

TEST_F(TrashDoorAgainTest, ARepositoryClonedInSinceTheScanKeepsTheItemNamed)
{
    const QList<TrashService::Item> items = scanned({ "node_modules", "dist" });
    const QString hotfix = app("dist/hotfix");
    ASSERT_EQ(QProcess::execute("git", { "init", "-q", hotfix }), 0);
    home.writeFile("work/app/dist/hotfix/README.md", "work in progress\n");

    const TrashOutcome outcome = TrashService::trash(items, root);

    EXPECT_EQ(outcome.trashed, QStringList { app("node_modules") });
    EXPECT_EQ(outcome.failures,
        (QList<TrashFailure> { { app("dist"),
            "Not moved: it changed since the scan: holds a repository of its own at hotfix" } }));
    EXPECT_TRUE(QFileInfo::exists(hotfix + "/README.md"));
}

TEST_F(TrashDoorAgainTest, WhatGrewSinceTheScanIsMeasuredAsItWent)
{
    const QList<TrashService::Item> items = scanned({ "dist" });
    home.writeFile("work/app/dist/late/chunk.js", QByteArray(300'000, 'c'));
    const qint64 now = vellumtide::test::allocatedBytes(app("dist"));

    const TrashOutcome outcome = TrashService::trash(items, root);

    EXPECT_EQ(outcome.trashed, QStringList { app("dist") });
    ASSERT_TRUE(outcome.measured.contains(app("dist")));
    EXPECT_EQ(outcome.measured.value(app("dist")).bytes, now);
}

TEST_F(TrashDoorAgainTest, AToolsItemIsNotLookedAtAsTheScanLooks)
{
    // A cache entry or a model has a rule of its own: a marker of the scan's look does not keep it.
    ASSERT_EQ(QProcess::execute("git", { "init", "-q", app("dist/hotfix") }), 0);
    const TrashOutcome outcome = TrashService::trash({ TrashService::itemAt(app("dist")) }, root);
    EXPECT_EQ(outcome.trashed, QStringList { app("dist") });
    EXPECT_TRUE(outcome.measured.isEmpty());
}

// A FUSE drive whose daemon stopped, mounted inside one item: the door says which drive did not answer for
// that item alone, within its bound, and the item elsewhere goes.
TEST_F(TrashDoorAgainTest, AStoppedDriveInsideOneItemKeepsOnlyThatOne)
{
    vellumtide::test::StoppedFuseDrive drive(app("node_modules"));
    if (!drive.stopAfterWriting(QStringLiteral("blob"), "blob"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    const QList<TrashService::Item> items = scanned({ "node_modules", "dist" });
    TrashService::Steps steps;
    steps.usersTimeout = 2;
    // The bound the drive is named by is the gathering's; a reading of every process on a loaded machine
    // (many builds, each their own processes) is not what is asked here.
    steps.readingTimeout = 600;

    const TrashOutcome outcome = TrashService::trash(items, root, {}, steps);

    EXPECT_EQ(outcome.trashed, QStringList { app("dist") }) << keptLines(outcome);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures.first().message.startsWith(
        "Not moved: could not tell whether a program uses it: the file system at " + drive.path()
        + " did not answer within 2 seconds"))
        << outcome.failures.first().message.toStdString();
}

// What the door refuses to move, the scan holds back in the door's words instead of ticking what every Move
// to Trash would then fail on: a disk of its own at the item (a tmpfs mounted at dist for speed) or bound
// into it from the same disk, which the walk can't tell by its device; an item no rename can take.
struct UnmovableCase {
    const char* name;
    // Makes dist so; what it returns undoes it as it goes. Empty where this system refuses it.
    std::function<std::shared_ptr<void>(const TempHome& home, const QString& dist)> make;
    QString words;
};

// Runs `undo` as it goes.
std::shared_ptr<void> undoing(std::function<void()> undo)
{
    struct Undo {
        std::function<void()> run;
        ~Undo() { run(); }
    };
    return std::shared_ptr<Undo>(new Undo { std::move(undo) });
}

std::shared_ptr<void> markedWith(const QString& folder, int flag)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return {};
    const int before = flags;
    flags |= flag;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
        ::close(fd);
        return {};
    }
    return undoing([fd, before] {
        int flags = before;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
    });
}

class TrashDoorUnmovableTest : public TrashDoorAgainTest,
                               public ::testing::WithParamInterface<UnmovableCase> { };

TEST_P(TrashDoorUnmovableTest, IsHeldBackByTheScanInTheDoorsWords)
{
    const std::shared_ptr<void> undo = GetParam().make(home, app("dist"));
    if (!undo) MOSSGATE_SKIP_WHEN_REFUSED("this system refuses to make dist so");

    const vellumtide::test::RecordedScan log = vellumtide::test::recordScan(root);
    const std::optional<QList<CleanableItem>> items = log.itemsOf(vellumtide::test::canonical(app("")));
    ASSERT_TRUE(items);
    const auto dist = std::find_if(items->cbegin(), items->cend(),
        [](const CleanableItem& item) { return item.name == QLatin1String("dist"); });
    ASSERT_NE(dist, items->cend());
    EXPECT_EQ(dist->confidence, CleanConfidence::caution);
    const std::optional<QString> doors = ItemLook::whyHeldBack(app("dist"));
    EXPECT_EQ(doors, GetParam().words);
    EXPECT_TRUE(doors && dist->note.startsWith(*doors))
        << "the scan's row leads with the door's words: " << dist->note.toStdString();

    const TrashOutcome outcome = TrashService::trash(scanned({ "dist" }), root);
    EXPECT_TRUE(outcome.trashed.isEmpty());
    EXPECT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(app("dist/bundle.js")));
}

const UnmovableCase unmovableCases[] = {
    { "a disk mounted at the item",
        [](const TempHome&, const QString& dist) -> std::shared_ptr<void> {
            auto disk = std::make_shared<vellumtide::test::DiskInside>(dist);
            if (!disk->isMounted()) return {};
            QFile file(dist + "/bundle.js");
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(5'000, 'd')) != 5'000) return {};
            return disk;
        },
        "another disk is mounted here" },
    { "a file bound in from the same disk",
        [](const TempHome& home, const QString& dist) -> std::shared_ptr<void> {
            const QByteArray mine = QFile::encodeName(home.writeFile("mine.js", "console.log('mine')\n"));
            const QByteArray at = QFile::encodeName(dist + "/bundle.js");
            if (::mount(mine.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0) return {};
            return undoing([at] { ::umount2(at.constData(), MNT_DETACH); });
        },
        "another disk is mounted at bundle.js" },
    { "an item marked immutable",
        [](const TempHome&, const QString& dist) { return markedWith(dist, FS_IMMUTABLE_FL); },
        "is marked immutable, so the Trash can't move it" },
    { "a project marked append-only",
        [](const TempHome&, const QString& dist) { return markedWith(dist + "/..", FS_APPEND_FL); },
        "lies in a folder marked immutable or append-only, so the Trash can't move it" },
};

INSTANTIATE_TEST_SUITE_P(Items, TrashDoorUnmovableTest, ::testing::ValuesIn(unmovableCases),
    [](const ::testing::TestParamInfo<UnmovableCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// A build folder another user's program wrote (a container's build running as root): its owner alone may
// move it, so the scan holds it back rather than tick what the Trash can't take for this user.
TEST_F(TrashDoorAgainTest, AnItemOfAnotherUserIsHeldBackFromAUserWhoMayNotMoveIt)
{
    if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another user needs root";
    // The tree, root's, opened to every user; the project handed to the user who looks.
    for (QString folder = app("dist"); folder.startsWith(home.path()) && folder != QStringLiteral("/");
         folder = QFileInfo(folder).path())
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const uid_t nobody = 65534;
    const auto lookAs = [](uid_t user, const QString& item) -> QByteArray {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return "no pipe";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            QByteArray said = "could not become the user";
            if (::setresgid(user, user, user) == 0 && ::setresuid(user, user, user) == 0)
                said = ItemLook::whyHeldBack(item).value_or(QString()).toUtf8();
            [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], said.constData(), said.size());
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        QByteArray said;
        char buffer[512];
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, got);
        ::close(pipeEnds[0]);
        ::waitpid(child, nullptr, 0);
        return said;
    };

    EXPECT_EQ(lookAs(nobody, app("dist")), "lies in a folder you may not change, so the Trash can't move it");
    ASSERT_EQ(::chown(QFile::encodeName(app("")).constData(), nobody, nobody), 0);
    EXPECT_EQ(lookAs(nobody, app("dist")), "belongs to root and you may not move it");
    ASSERT_EQ(::chown(QFile::encodeName(app("dist")).constData(), nobody, nobody), 0);
    EXPECT_EQ(lookAs(nobody, app("dist")), "") << "once the user's own, it goes";
}

} // namespace
