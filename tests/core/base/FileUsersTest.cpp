// Who uses a file or folder, told by identity from /proc: by any name, through links and bind mounts,
// and never held up by a file system it does not ask about.
#include "base/FileUsers.h"
#include "base/OpenFileHolders.h"
#include "support/CommandedProcess.h"
#include "support/HoldingProcess.h"
#include "support/PatientBounds.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace vellumtide;
using vellumtide::test::CommandedProcess;
using vellumtide::test::HoldingProcess;
using vellumtide::test::kPatientSeconds;

namespace vellumtide::FileUsers {
void PrintTo(const Answer& answer, std::ostream* out)
{
    QStringList users;
    for (const User& user : answer.users)
        users << QStringLiteral("%1 (%2)").arg(user.command).arg(user.pid);
    *out << "users [" << users.join(", ").toStdString()
         << "], doubt: " << answer.doubt.value_or("none").toStdString();
}
} // namespace vellumtide::FileUsers

namespace {

QStringList commands(const FileUsers::Answer& answer)
{
    QStringList names;
    for (const FileUsers::User& user : answer.users)
        names << user.command;
    names.sort();
    return names;
}

QString writeFile(const QString& path, const QByteArray& bytes = "data")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

// What each of `paths`, added in turn, is used by at one reading of the batch `asking`.
QList<QStringList> usersOfEach(FileUsers::Asking& asking, const QStringList& paths)
{
    QList<QStringList> found;
    for (const QString& path : paths)
        EXPECT_EQ(asking.add(path), std::nullopt);
    for (const FileUsers::Answer& answer : asking.answers())
        found.append(commands(answer));
    return found;
}

struct NameCase {
    const char* name;
    QString folder; // the project folder's name
};

class FileUsersNameTest : public testing::TestWithParam<NameCase> { };

} // namespace

// A tool's text escapes a newline, and bytes past ASCII under the C locale; the kernel's identities don't.
TEST_P(FileUsersNameTest, AFolderIsBusyByAnyName)
{
    QTemporaryDir root;
    const QString folder = root.filePath(GetParam().folder);
    const QString work = folder + QStringLiteral("/src");
    ASSERT_TRUE(QDir().mkpath(work));
    const QString held = writeFile(folder + QStringLiteral("/notes ") + GetParam().folder + ".txt");
    const QString sibling = root.filePath(GetParam().folder + QStringLiteral("-sibling"));
    ASSERT_TRUE(QDir().mkpath(sibling));
    HoldingProcess shell(QStringLiteral("bash"), work);
    HoldingProcess editor(QStringLiteral("editor"), root.path(), held);
    ASSERT_TRUE(shell.isRunning() && editor.isRunning());

    EXPECT_EQ(commands(FileUsers::of({ folder })), QStringList({ "bash", "editor" }));
    EXPECT_EQ(OpenFileHolders::of({ held }), (OpenFileHolders::Answer { { "editor" }, std::nullopt }));
    EXPECT_EQ(commands(FileUsers::of({ folder }, { FileUsers::Use::workingFolder })), QStringList { "bash" });
    EXPECT_EQ(FileUsers::of({ sibling }), FileUsers::Answer {}) << "a folder beside it is nobody's";

    const FileUsers::WorkingFolders listed = FileUsers::workingFolders();
    ASSERT_EQ(listed.doubt, std::nullopt);
    const auto found = std::find_if(listed.processes.cbegin(), listed.processes.cend(),
        [&shell](const FileUsers::WorkingFolder& process) { return process.pid == shell.pid(); });
    ASSERT_NE(found, listed.processes.cend());
    EXPECT_EQ(found->path, QDir(work).canonicalPath()) << "the name itself, nothing escaped";

    // Moved while the shell works there: the folder under its new name is still where it works.
    const QString moved = root.filePath(QStringLiteral("moved ") + GetParam().folder);
    ASSERT_TRUE(QDir().rename(folder, moved));
    EXPECT_EQ(commands(FileUsers::of({ moved }, { FileUsers::Use::workingFolder })), QStringList { "bash" });
    EXPECT_EQ(FileUsers::of({ folder }, { FileUsers::Use::workingFolder }), FileUsers::Answer {})
        << "a folder that is not there has nobody working in it";
}

INSTANTIATE_TEST_SUITE_P(Names, FileUsersNameTest,
    testing::Values(NameCase { "plain", QStringLiteral("app") },
        NameCase { "a newline", QStringLiteral("new\nline") },
        NameCase { "non ASCII letters", QStringLiteral("na\u00EFve \u00FCber \u65E5\u672C") },
        NameCase { "bytes that are not UTF-8", QFile::decodeName("caf\xe9") }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(FileUsersTest, LinksAreNotFollowedAndAMissingPathIsADoubt)
{
    QTemporaryDir root;
    const QString held = writeFile(root.filePath("elsewhere/held.img"));
    const QString folder = root.filePath("avd");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(held, folder + "/link.img"));
    HoldingProcess holder(QStringLiteral("qemu-system-x86_64"), {}, held);
    ASSERT_TRUE(holder.isRunning());
    EXPECT_EQ(FileUsers::of({ folder }), FileUsers::Answer {}) << "what a link in it leads to is not its own";
    EXPECT_EQ(commands(FileUsers::of({ folder, held })), QStringList { "qemu-system-x86" });
    const FileUsers::Answer both = FileUsers::of({ folder, held });
    ASSERT_EQ(both.users.size(), 1);
    EXPECT_EQ(both.users[0].targets, QList<int> { 1 });
    const FileUsers::Answer missing = FileUsers::of({ root.filePath("gone") });
    ASSERT_TRUE(missing.doubt);
    EXPECT_TRUE(missing.doubt->startsWith(root.filePath("gone") + " could not be read: No such file"))
        << missing.doubt->toStdString();
}

// A tree deeper than one path can name (PATH_MAX) is read a part at a time: a program working at its bottom
// is found, and the depth is no doubt.
TEST(FileUsersTest, AFolderDeeperThanAPathCanNameIsReadToItsBottom)
{
    QTemporaryDir root;
    const QString item = root.filePath("dist");
    ASSERT_TRUE(QDir().mkpath(item));
    // Only rm goes down a tree no path names whole.
    const auto removeTree = qScopeGuard([&] { QProcess::execute("rm", { "-rf", item }); });
    QStringList levels;
    int fd = ::open(QFile::encodeName(item).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < 25 && fd >= 0; ++level) {
        levels << QStringLiteral("d%1").arg(level, 2, 10, QLatin1Char('0')) + QString(197, u'a');
        const QByteArray name = levels.last().toLatin1();
        const int next = ::mkdirat(fd, name.constData(), 0755) == 0
            ? ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
            : -1;
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_GT(item.size() + levels.join('/').size(), PATH_MAX);

    EXPECT_EQ(FileUsers::of({ item }), FileUsers::Answer {});

    QProcess worker;
    worker.setWorkingDirectory(item);
    // A shell's cd names the whole path, which is too long: perl goes down one level at a time.
    worker.start("perl", QStringList { "-e", "chdir $_ or die for @ARGV; exec 'sleep', '60'" } + levels);
    ASSERT_TRUE(worker.waitForStarted());
    const auto stop = qScopeGuard([&] {
        worker.kill();
        worker.waitForFinished();
    });
    QFile comm(QStringLiteral("/proc/%1/comm").arg(worker.processId()));
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep") break;
        comm.close();
        QThread::msleep(10);
    }
    EXPECT_EQ(commands(FileUsers::of({ item })), QStringList { "sleep" });
}

// A bind mount shows a folder a second time, under a name no path tells; its files are the same files.
TEST(FileUsersTest, AFileHeldThroughABindMountIsTheSameFile)
{
    QTemporaryDir root;
    const QString folder = root.filePath("models");
    const QString weights = writeFile(folder + "/weights.gguf");
    const QString shown = root.filePath("shown");
    ASSERT_TRUE(QDir().mkpath(shown));
    if (::mount(QFile::encodeName(folder).constData(), QFile::encodeName(shown).constData(), nullptr, MS_BIND,
            nullptr)
        != 0)
        MOSSGATE_SKIP_WHEN_REFUSED(std::string("a bind mount is refused here: ") + std::strerror(errno));
    const auto unmount
        = qScopeGuard([&shown] { ::umount2(QFile::encodeName(shown).constData(), MNT_DETACH); });
    HoldingProcess reader(QStringLiteral("llama-server"), shown, shown + "/weights.gguf");
    ASSERT_TRUE(reader.isRunning());
    EXPECT_EQ(
        OpenFileHolders::of({ weights }), (OpenFileHolders::Answer { { "llama-server" }, std::nullopt }));
    EXPECT_EQ(commands(FileUsers::of({ folder }, { FileUsers::Use::workingFolder })),
        QStringList { "llama-server" });
}

// A FUSE drive whose daemon stopped, as a dead sshfs or a hung share: a check of files elsewhere answers
// at once, even with a process working on the drive; a check of a file on it fails closed within its
// bound and names the drive.
TEST(FileUsersTest, AStoppedFuseDriveHoldsUpOnlyTheCheckOfItsOwnFiles)
{
    QTemporaryDir root;
    const QString held = writeFile(root.filePath("held.img"));
    test::StoppedFuseDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    ASSERT_TRUE(QDir().mkpath(drive.path() + "/work"));
    HoldingProcess onTheDrive(QStringLiteral("sshfs-user"), drive.path() + "/work");
    HoldingProcess holder(QStringLiteral("editor"), {}, held);
    ASSERT_TRUE(onTheDrive.isRunning() && holder.isRunning());
    if (!drive.stopAfterWriting(QStringLiteral("far.img"), "far"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());

    // Each would come back as a doubt at the end of its bound had it waited on the drive.
    EXPECT_EQ(commands(FileUsers::of({ held }, { FileUsers::Use::any, kPatientSeconds })),
        QStringList { "editor" });
    EXPECT_EQ(FileUsers::of({ root.path() }, { FileUsers::Use::workingFolder, kPatientSeconds }),
        FileUsers::Answer {});
    EXPECT_EQ(FileUsers::workingFolders(kPatientSeconds).doubt, std::nullopt);

    // The files of one on the drive are gathered before any process is read: its bound is met on the drive.

    const FileUsers::Answer far = FileUsers::of({ drive.path() + "/far.img" }, { FileUsers::Use::any, 1 });
    EXPECT_TRUE(far.users.isEmpty());
    ASSERT_TRUE(far.doubt);
    EXPECT_TRUE(
        far.doubt->startsWith("the file system at " + drive.path() + " did not answer within 1 seconds"))
        << far.doubt->toStdString();
}

TEST(FileUsersTest, AStoppedCheckSaysSo)
{
    QTemporaryDir root;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(FileUsers::of({ root.path() }, {}, stop.get_token()),
        (FileUsers::Answer { {}, QStringLiteral("the check was stopped") }));
}

// A batch's later readings take what an earlier one read of a process only where the process has not run
// since: a file a program opens after a reading, or stops holding, is seen as it is now at the next.
TEST(FileUsersTest, EachReadingSeesTheFilesOpenedAndClosedSinceTheLast)
{
    QTemporaryDir root;
    const QStringList items { root.filePath("first"), root.filePath("second"), root.filePath("third") };
    for (const QString& item : items)
        writeFile(item + "/index.js");
    CommandedProcess shell("bash", CommandedProcess::shellLoop());
    ASSERT_TRUE(shell.run("true"));
    FileUsers::Asking asking;

    EXPECT_EQ(usersOfEach(asking, { items[0] }), QList<QStringList> { {} });
    ASSERT_TRUE(shell.run("exec 7<" + items[1] + "/index.js"));
    EXPECT_EQ(usersOfEach(asking, { items[1] }), QList<QStringList> { { "bash" } });
    ASSERT_TRUE(shell.run("exec 8<" + items[2] + "/index.js"));
    EXPECT_EQ(usersOfEach(asking, { items[1], items[2] }), (QList<QStringList> { { "bash" }, { "bash" } }));
    ASSERT_TRUE(shell.run("exec 7<&-"));
    EXPECT_EQ(usersOfEach(asking, { items[1], items[2] }), (QList<QStringList> { {}, { "bash" } }));
    EXPECT_EQ(usersOfEach(asking, { items[2], items[0] }), (QList<QStringList> { { "bash" }, {} }));
}

namespace {

// A program that changes what it holds open between two readings of a batch: at the second, and at a third
// with nothing changed, each item is used as the program now uses it.
struct SwapCase {
    const char* name;
    // Lines for bash, with FIRST, SECOND and THIRD for the items' files: what it holds before the first
    // reading, then what it changes before the second.
    QString holds;
    QString changes;
    QList<QStringList> before; // the users of each item at the first reading
    QList<QStringList> after; // at the second and third
    // A process of several threads (python3, one thread waiting), whose threads the reading asks about.
    bool threads = false;
};

class FileUsersSwapTest : public testing::TestWithParam<SwapCase> { };

const SwapCase swapCases[] = {
    { "a number closed and opened again on another file", "exec 7<FIRST", "exec 7<SECOND",
        { { "holder" }, {}, {} }, { {}, { "holder" }, {} } },
    { "the same with several threads", "exec 7<FIRST", "exec 7<SECOND", { { "holder" }, {}, {} },
        { {}, { "holder" }, {} }, true },
    { "two numbers traded between files", "exec 7<FIRST 8<SECOND", "exec 7<SECOND 8<THIRD",
        { { "holder" }, { "holder" }, {} }, { {}, { "holder" }, { "holder" } } },
    { "a file opened under a new number", "exec 7<FIRST", "exec 8<SECOND", { { "holder" }, {}, {} },
        { { "holder" }, { "holder" }, {} } },
    { "the same with several threads, the count changed", "exec 7<FIRST", "exec 8<SECOND",
        { { "holder" }, {}, {} }, { { "holder" }, { "holder" }, {} }, true },
    { "a number closed and none opened", "exec 7<FIRST 8<SECOND", "exec 7<&-",
        { { "holder" }, { "holder" }, {} }, { {}, { "holder" }, {} } },
};

} // namespace

TEST_P(FileUsersSwapTest, EachReadingSeesWhatIsHeldUnderEveryNumber)
{
    QTemporaryDir root;
    const QStringList items { root.filePath("first"), root.filePath("second"), root.filePath("third") };
    for (const QString& item : items)
        writeFile(item + "/index.js");
    const auto line = [&items](QString text) {
        return text.replace("FIRST", items[0] + "/index.js")
            .replace("SECOND", items[1] + "/index.js")
            .replace("THIRD", items[2] + "/index.js");
    };
    // Named "holder" whatever it is: a bash, or a python3 that does what each of those lines says, a thread
    // of its own waiting beside it.
    const QString holder = QDir(root.path()).filePath("holder");
    const QString program
        = GetParam().threads ? QStringLiteral("/usr/bin/python3") : QStringLiteral("/bin/bash");
    ASSERT_TRUE(QFile::copy(program, holder));
    ASSERT_TRUE(QFile::setPermissions(holder, QFileDevice::ExeOwner | QFileDevice::ReadOwner));
    const QStringList arguments = GetParam().threads ? QStringList { "-c",
        "import os, sys, threading\n"
        "threading.Thread(target=threading.Event().wait, daemon=True).start()\n"
        "for line in sys.stdin:\n"
        "    for word in line.replace('exec ', '').replace('<&-', '<').split():\n"
        "        number, _, path = word.partition('<')\n"
        "        if path:\n"
        "            opened = os.open(path, os.O_RDONLY)\n"
        "            os.dup2(opened, int(number))\n"
        "            os.close(opened)\n"
        "        else:\n"
        "            os.close(int(number))\n"
        "    print('done', flush=True)\n" }
                                                     : CommandedProcess::shellLoop();
    CommandedProcess process(holder, arguments);
    ASSERT_TRUE(process.run(line(GetParam().holds)));
    FileUsers::Asking asking;

    EXPECT_EQ(usersOfEach(asking, items), GetParam().before);
    ASSERT_TRUE(process.run(line(GetParam().changes)));
    EXPECT_EQ(usersOfEach(asking, items), GetParam().after);
    EXPECT_EQ(usersOfEach(asking, items), GetParam().after) << "nothing changed since the last reading";
}

INSTANTIATE_TEST_SUITE_P(Holders, FileUsersSwapTest, testing::ValuesIn(swapCases),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// The same for the files a program maps and then closes, as an interpreter loads a native module: a later
// reading sees the file mapped since the last one, and no longer the one it unmapped.
TEST(FileUsersTest, EachReadingSeesTheFilesMappedAndUnmappedSinceTheLast)
{
    QTemporaryDir root;
    const QStringList items { root.filePath("first"), root.filePath("second") };
    // Of one size: a file swapped for another of its size is seen as well.
    writeFile(items[0] + "/addon.node", QByteArray(3 * 4096, 'x'));
    writeFile(items[1] + "/addon.node", QByteArray(3 * 4096, 'x'));
    // Mapped as a loader maps a library: the descriptor closed once the file is mapped.
    CommandedProcess python("python3",
        { "-c",
            "import ctypes, os, sys\n"
            "libc = ctypes.CDLL(None)\n"
            "libc.mmap.restype = ctypes.c_void_p\n"
            "c = ctypes\n"
            "libc.mmap.argtypes = [c.c_void_p, c.c_size_t, c.c_int, c.c_int, c.c_int, c.c_long]\n"
            "libc.munmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t]\n"
            "held = {}\n"
            "for line in sys.stdin:\n"
            "    verb, path = line.split()\n"
            "    if verb == 'map':\n"
            "        fd = os.open(path, os.O_RDONLY)\n"
            "        size = os.fstat(fd).st_size\n"
            "        held[path] = (libc.mmap(None, size, 1, 1, fd, 0), size)\n"
            "        os.close(fd)\n"
            "    else:\n"
            "        libc.munmap(*held.pop(path))\n"
            "    print('done', flush=True)\n" });
    const auto tell = [&python](const QString& verb, const QString& path) {
        return python.run(verb + ' ' + path + "/addon.node");
    };
    FileUsers::Asking asking;
    const auto users = [&asking](const QStringList& paths) { return usersOfEach(asking, paths); };

    EXPECT_EQ(users(items), (QList<QStringList> { {}, {} }));
    ASSERT_TRUE(tell("map", items[0]));
    EXPECT_EQ(users(items), (QList<QStringList> { { "python3" }, {} }));
    ASSERT_TRUE(tell("map", items[1]));
    ASSERT_TRUE(tell("unmap", items[0]));
    EXPECT_EQ(users(items), (QList<QStringList> { {}, { "python3" } }));
    EXPECT_EQ(users(items), (QList<QStringList> { {}, { "python3" } }));
}

// A process that ends and whose id the kernel gives to another one of the same name, holding as many files: a
// later reading of the batch reads the new process whole, never takes the files the first one held for its.
TEST(FileUsersTest, AProcessWhoseIdGoesToAnotherIsReadAnew)
{
    QTemporaryDir root;
    const QString first = root.filePath("first");
    const QString second = root.filePath("second");
    writeFile(first + "/index.js");
    writeFile(second + "/index.js");
    FileUsers::Asking asking;
    const auto users = [&asking](const QString& path) {
        EXPECT_EQ(asking.add(path), std::nullopt);
        return commands(asking.answers().value(0));
    };
    auto holder = std::make_unique<HoldingProcess>("holder", QString(), first + "/index.js");
    ASSERT_TRUE(holder->isRunning());
    const qint64 pid = holder->pid();
    EXPECT_EQ(users(first), QStringList { "holder" });
    holder.reset();

    // The kernel gives the id after the last it gave (ns_last_pid, which only root may set); another
    // process of the machine may take it first, so this tries again.
    for (int attempt = 0; attempt < 200 && !holder; ++attempt) {
        QFile last("/proc/sys/kernel/ns_last_pid");
        if (!last.open(QIODevice::WriteOnly) || last.write(QByteArray::number(pid - 1)) < 0 || !last.flush())
            MOSSGATE_SKIP_WHEN_REFUSED(
                "the next process id can't be chosen: " + last.errorString().toStdString());
        last.close();
        holder = std::make_unique<HoldingProcess>("holder", QString(), second + "/index.js");
        if (holder->pid() != pid) holder.reset();
    }
    ASSERT_TRUE(holder && holder->isRunning()) << "no process was given id " << pid;

    EXPECT_EQ(users(first), QStringList {});
    EXPECT_EQ(users(second), QStringList { "holder" });
}
