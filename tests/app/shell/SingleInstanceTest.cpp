/*
 * Checks how several starts of the program on one home folder settle which of them runs, and what
 * becomes of the others. Some tests claim the home in this process, so that signals, paths and
 * refusals can be read directly; others launch the program through ProgramOnTheHome and judge it
 * by its exit code and error output. The paths under test depend on the environment, so a test
 * arranges the home and its variables first and builds a SingleInstance or launches a program
 * afterwards. Where a launched program has to be the first, the test waits for a file that shows
 * it is listening before it goes on.
 */
#include "shell/SingleInstance.h"

#include "app/shell/ProgramOnTheHome.h"
#include "base/AppSupport.h"
#include "base/FileLock.h"
#include "support/RefusedFacility.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace std::chrono_literals;

// The running instance lives in this process, where its signal can be recorded, while the later
// one is a separate process whose end and exit code are seen from outside.
TEST(SingleInstanceTest, ALaterStartHandsItsFolderToTheRunningInstanceAndEnds)
{
    vellumtide::test::TempHome home;
    const QString code = home.makeDir(QStringLiteral("Code"));
    SingleInstance running(home.path());
    ASSERT_EQ(running.claim({ QStringLiteral("Mossgate_Clean") }), SingleInstance::Role::first);
    // A spy records what is emitted after it is attached, so it has to be in place before the
    // later program starts.
    QSignalSpy started(&running, &SingleInstance::laterStart);

    ProgramOnTheHome later({ QStringLiteral("--scan-root"), QStringLiteral("Code") }, home.path());

    // The signal is counted without a further wait, so it must have been delivered by the time the
    // later process is seen to have ended.
    ASSERT_TRUE(later.endsWithin(60s));
    EXPECT_EQ(later.exitCode(), 0);
    // Stops the test here on an empty spy, because at(0) below needs an element.
    ASSERT_EQ(started.size(), 1);
    const QStringList arguments = started.at(0).at(0).toStringList();
    // The first argument is the program's own name, which depends on how it was launched, so
    // mid(1) compares what follows it.
    EXPECT_EQ(arguments.mid(1), (QStringList { QStringLiteral("--scan-root"), QStringLiteral("Code") }));
    // "Code" is a relative path and means nothing without the folder it was given in, so the
    // signal's second argument has to carry that folder.
    EXPECT_EQ(started.at(0).at(1).toString(), home.path());
}

// A process that is killed gets no chance to remove its files, so the next start has to cope with
// whatever was left behind.
TEST(SingleInstanceTest, AKilledInstanceDoesNotKeepTheNextStartOut)
{
    vellumtide::test::TempHome home;
    // The path is known without a claim, so a temporary object is enough to ask for it and takes
    // no lock.
    const QString server = SingleInstance(home.path()).serverPath();
    ProgramOnTheHome first({}, home.path());
    // The socket file is the sign that the program has claimed the home and listens; killing it
    // earlier would leave nothing for the next start to deal with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(server); }, 60000)) << "the program listens";
    first.killHard();

    SingleInstance next(home.path());
    // The two seconds bound the wait, so a lock that outlived its process would show as another
    // role and not as a test that hangs.
    EXPECT_EQ(next.claim({ QStringLiteral("Mossgate_Clean") }, 2s), SingleInstance::Role::first);
    EXPECT_TRUE(QFileInfo::exists(server)) << "and listens in the killed one's place";
}

// Both instances stay alive to the end, so the second claim succeeds beside the first one and not
// after it.
TEST(SingleInstanceTest, EachHomeHasAnInstanceOfItsOwn)
{
    vellumtide::test::TempHome home;
    SingleInstance one(home.makeDir(QStringLiteral("one")));
    SingleInstance other(home.makeDir(QStringLiteral("other")));

    EXPECT_EQ(one.claim({ QStringLiteral("Mossgate_Clean") }), SingleInstance::Role::first);
    EXPECT_EQ(other.claim({ QStringLiteral("Mossgate_Clean") }), SingleInstance::Role::first);
    EXPECT_NE(one.serverPath(), other.serverPath());
}

namespace {

// Resolves links, since the paths are compared as text and a temporary folder may itself be
// reached through a link. canonicalFilePath() gives an empty string for a path that does not
// exist, so the folder must have been made before this is called.
QString realPath(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString realSupportFolder(const vellumtide::test::TempHome& home)
{
    return realPath(vellumtide::AppSupport::folder(home.path()));
}

// A data home so deep that a socket beside the lock would have a name longer than a socket may have.
void deepDataHome(const vellumtide::test::TempHome& home)
{
    // A socket's path has 108 bytes on Linux, its closing zero included. The slash and the 90
    // letters take 91 of them, which leaves 17 for the home's path, the support folder,
    // "/instance/" and the socket's name. A single name of 90 letters is still well within what a
    // file system takes, so the folder itself can be made.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/") + QString(90, u'd')));
}

// One session to claim the home in. The lock is expected at the same place in each case; what
// differs is where the socket goes.
struct PlaceCase {
    const char* name;
    // Changes the environment or the folders of a home that exists already, before an instance is
    // built on it.
    std::function<void(const vellumtide::test::TempHome&)> arrange;
    // Whether the socket is expected in the runtime folder; if false, it is expected beside the
    // lock.
    bool inRuntimeFolder;
};

class SingleInstancePlaceTest : public testing::TestWithParam<PlaceCase> { };

// Every start on a home finds the lock in one place whatever its session says, and anyone can make a
// name in the shared temporary folder, and hold the lock there or listen in its place.
TEST_P(SingleInstancePlaceTest, TheLockAndTheServerLiveOnlyWhereNoOtherUserCanWrite)
{
    vellumtide::test::TempHome home;
    // Has to come before the instance is built, so that its paths and its claim see the same
    // session.
    GetParam().arrange(home);
    SingleInstance instance(home.path());
    ASSERT_EQ(instance.claim({ QStringLiteral("Mossgate_Clean") }), SingleInstance::Role::first)
        << instance.refusal().toStdString();
    // The expected path is resolved after the claim, when the support folder exists; before that
    // it could come out empty.
    EXPECT_EQ(QFileInfo(instance.lockPath()).path(), realSupportFolder(home) + QStringLiteral("/instance"));
    // With XDG_RUNTIME_DIR unset, for example, the socket is expected in the "instance" folder
    // beside the lock. With the deep data home it is the other way round, as a name there would be
    // too long.
    EXPECT_EQ(QFileInfo(instance.serverPath()).path(),
        GetParam().inRuntimeFolder ? home.runtimeDir()
                                   : realSupportFolder(home) + QStringLiteral("/instance"));
    EXPECT_TRUE(QFileInfo::exists(instance.serverPath())) << "it listens there";
}

// The case names are sentences, and GoogleTest takes no spaces or apostrophes in a test's name, so
// caseName() converts them.
INSTANTIATE_TEST_SUITE_P(SingleInstance, SingleInstancePlaceTest,
    testing::Values(PlaceCase { "the user's runtime folder", [](const auto&) {}, true },
        PlaceCase { "no runtime folder", [](const auto&) { qunsetenv("XDG_RUNTIME_DIR"); }, false },
        PlaceCase { "a runtime folder others can write",
            [](const auto& home) { ::chmod(QFile::encodeName(home.runtimeDir()).constData(), 0777); },
            false },
        PlaceCase {
            "a relative runtime folder", [](const auto&) { qputenv("XDG_RUNTIME_DIR", ".run"); }, false },
        // A umask of 002, as with a private group per user, makes the support folder writable by the group.
        PlaceCase { "no runtime folder and a support folder the group can write",
            [](const auto& home) {
                qunsetenv("XDG_RUNTIME_DIR");
                // The folder is made here so that the claim finds it with this mode already set.
                // The mode is given by chmod and not left to the umask, so the case is the same
                // whatever umask the tests run under: 0775 has the group's write bit, which 0755
                // lacks.
                const QString support = vellumtide::AppSupport::folder(home.path());
                ASSERT_TRUE(QDir().mkpath(support));
                ASSERT_EQ(::chmod(QFile::encodeName(support).constData(), 0775), 0);
            },
            false },
        PlaceCase { "a support folder too deep for a socket beside the lock", deepDataHome, true }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// Two sessions on one home. In the lists a bare variable name takes the variable away, NAME=value
// sets it, and an empty list leaves the environment as it is.
struct SessionsCase {
    const char* name;
    QStringList firstEnvironment; // changes to the test's own, as ProgramOnTheHome takes them
    // "{other}" in a value stands for a second runtime folder, whose path is not known until the
    // test has made it.
    QStringList secondEnvironment;
    bool deepDataHome = false;
};

class SingleInstanceSessionsTest : public testing::TestWithParam<SessionsCase> { };

// A start from the desktop has a runtime folder; one from su, SSH or cron has none, or another one.
TEST_P(SingleInstanceSessionsTest, TwoProgramsOnOneHomeMakeOneWindowWhateverTheirRuntimeFolders)
{
    vellumtide::test::TempHome home;
    home.makeDir(QStringLiteral("Code"));
    // Set in this process before the lock's path is asked for and before either program starts, so
    // that all of them agree on the data home.
    if (GetParam().deepDataHome) deepDataHome(home);
    QTemporaryDir otherRuntime;
    ASSERT_TRUE(otherRuntime.isValid());
    // A runtime folder that others can write is passed over, so this one must be private, or the
    // case with two runtime folders would test the fallback beside the lock instead.
    ASSERT_EQ(::chmod(QFile::encodeName(otherRuntime.path()).constData(), 0700), 0);
    // Takes the list by value, because replaceInStrings() changes it in place and the case's own
    // list must stay as it is. "XDG_RUNTIME_DIR={other}" becomes "XDG_RUNTIME_DIR=" and the
    // folder's path; entries without the mark pass through unchanged.
    const auto environment = [&](QStringList changes) {
        return changes.replaceInStrings(QStringLiteral("{other}"), otherRuntime.path());
    };
    const QString lock = SingleInstance(home.path()).lockPath();
    // Swaps the ending, so "name.lock" becomes "name.where" in the same folder. The test waits for
    // this file and not for the socket, since the first program may run with another runtime
    // folder than this process, and serverPath() here would then name another place.
    const QString where = lock.chopped(int(qstrlen(".lock"))) + QStringLiteral(".where");
    ProgramOnTheHome first({}, home.path(), environment(GetParam().firstEnvironment));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(where); }, 60000))
        << "the first start listens: " << first.errorOutput().toStdString();

    ProgramOnTheHome second({ QStringLiteral("--scan-root"), QStringLiteral("Code") }, home.path(),
        environment(GetParam().secondEnvironment));

    // A start that took itself for the first would stay open, so running out of time here is how a
    // second window shows.
    ASSERT_TRUE(second.endsWithin(60s)) << "the second start must not run as a second window";
    EXPECT_EQ(second.exitCode(), 0) << second.errorOutput().toStdString();
    // A wait of 0 ms asks whether the first program is still running; handing over must not end
    // it.
    EXPECT_FALSE(first.endsWithin(0ms)) << first.errorOutput().toStdString();
}

// In the last case the socket cannot be beside the lock, because the data home is too deep, and
// the second start has no runtime folder to look in. It can succeed only by learning the socket's
// place from what the first start left in the support folder.
INSTANTIATE_TEST_SUITE_P(SingleInstance, SingleInstanceSessionsTest,
    testing::Values(SessionsCase { "the first with a runtime folder, the second without", {},
                        { QStringLiteral("XDG_RUNTIME_DIR") } },
        SessionsCase { "the first without a runtime folder, the second with",
            { QStringLiteral("XDG_RUNTIME_DIR") }, {} },
        SessionsCase { "two runtime folders", {}, { QStringLiteral("XDG_RUNTIME_DIR={other}") } },
        SessionsCase { "a socket in the runtime folder found by a start without one", {},
            { QStringLiteral("XDG_RUNTIME_DIR") }, true }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// The same two starts, with the socket in the runtime folder or beside the lock.
struct LinkedHomeCase {
    const char* name;
    bool runtimeFolder;
};

class SingleInstanceLinkedHomeTest : public testing::TestWithParam<LinkedHomeCase> { };

// The two starts are given different paths to one folder, so comparing the paths as text would
// take them for two homes.
TEST_P(SingleInstanceLinkedHomeTest, ASecondStartThroughALinkedHomeHandsOverToTheFirst)
{
    vellumtide::test::TempHome home;
    home.makeDir(QStringLiteral("Code"));
    // The link lies in a folder of its own, outside the home it points to.
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("link-to-me"));
    ASSERT_TRUE(QFile::link(home.path(), link));
    // Each start finds its data home under the home it is given, as with no XDG_DATA_HOME at all.
    QStringList environment { QStringLiteral("XDG_DATA_HOME") };
    // The variable is removed twice: through the list for the launched programs, and from this
    // process because serverPath() below is worked out here and has to name the socket the first
    // program will make.
    if (!GetParam().runtimeFolder) {
        environment << QStringLiteral("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
    }
    const QString server = SingleInstance(home.path()).serverPath();
    ProgramOnTheHome first({}, home.path(), environment);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(server); }, 60000))
        << "the first start listens: " << first.errorOutput().toStdString();

    // HOME goes through the link as well, so nothing this start is given shows the path that the
    // first one used.
    ProgramOnTheHome second({ QStringLiteral("--scan-root"), QStringLiteral("Code") }, link,
        environment + QStringList { QStringLiteral("HOME=") + link });

    ASSERT_TRUE(second.endsWithin(60s)) << "the second start must not run as a second window";
    EXPECT_EQ(second.exitCode(), 0) << second.errorOutput().toStdString();
    EXPECT_FALSE(first.endsWithin(0ms));
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, SingleInstanceLinkedHomeTest,
    testing::Values(LinkedHomeCase { "with a runtime folder", true },
        LinkedHomeCase { "without a runtime folder", false }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace

// A home whose support folder leaves no room beside the lock for a socket's name, in a session without
// a runtime folder (su, SSH, cron): the later start still reaches the window at once.
TEST(SingleInstanceTest, ALaterStartReachesTheWindowOfALongHomeWithoutARuntimeFolder)
{
    vellumtide::test::TempHome home;
    // Fills the path up to the length needed. With a home path of 20 characters the name gets 80
    // letters, and with the slash the whole has 101. The lower bound of 1 keeps the name from
    // being empty when the temporary folder is already that long.
    const QString longHome
        = home.makeDir(QString(std::max<qsizetype>(1, 100 - home.path().size()), u'h'));
    // At 100 characters the path leaves 7 of a socket path's 107 usable bytes, too few even for
    // "/instance/".
    ASSERT_GE(longHome.size(), 100);
    QDir(longHome).mkdir(QStringLiteral("Code"));
    qunsetenv("XDG_RUNTIME_DIR");
    SingleInstance running(longHome);
    ASSERT_EQ(running.claim({ QStringLiteral("Mossgate_Clean") }), SingleInstance::Role::first)
        << running.refusal().toStdString();
    struct stat socket { };
    // lstat does not follow links, so a link here to a socket kept elsewhere would fail the check
    // below. The limit on length applies to binding and connecting and not to looking a file up.
    ASSERT_EQ(::lstat(QFile::encodeName(running.serverPath()).constData(), &socket), 0);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode)) << "it listens beside the lock";
    // Comparing the two folders shows that the socket did not move to some shorter place to make
    // its name fit.
    EXPECT_EQ(QFileInfo(running.serverPath()).path(), QFileInfo(running.lockPath()).path());
    QSignalSpy started(&running, &SingleInstance::laterStart);

    ProgramOnTheHome later({ QStringLiteral("--scan-root"), QStringLiteral("Code") }, longHome,
        { QStringLiteral("HOME=") + longHome, QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_RUNTIME_DIR") });

    ASSERT_TRUE(later.endsWithin(60s));
    EXPECT_EQ(later.exitCode(), 0) << later.errorOutput().toStdString();
    EXPECT_EQ(started.size(), 1);
}

// `--home` given through a link, while the data home is set elsewhere: the home is the account's own
// all the same, so it has the one support folder, lock and window.
TEST(SingleInstanceTest, AHomeGivenThroughALinkWithADataHomeElsewhereIsTheSameHome)
{
    vellumtide::test::TempHome home;
    QTemporaryDir elsewhere;
    QTemporaryDir links;
    ASSERT_TRUE(elsewhere.isValid() && links.isValid());
    const QString link = links.filePath(QStringLiteral("link-to-me"));
    ASSERT_TRUE(QFile::link(home.path(), link));
    // Set before either instance is built. With the data home outside the home folder, the link is
    // no part of the support folder's path, so resolving that path alone would not show that the
    // two homes are one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(elsewhere.path()));

    SingleInstance running(home.path());
    ASSERT_EQ(running.claim({ QStringLiteral("Mossgate_Clean") }), SingleInstance::Role::first);
    SingleInstance throughTheLink(link);

    EXPECT_EQ(throughTheLink.lockPath(), running.lockPath());
    // The slash at the end makes this a test for the folder itself: without it "/tmp/ab" would
    // count as lying in "/tmp/a".
    EXPECT_TRUE(running.lockPath().startsWith(QFileInfo(elsewhere.path()).canonicalFilePath() + u'/'))
        << running.lockPath().toStdString();
    // A role of first would mean that a second lock had been taken for the same home.
    EXPECT_EQ(throughTheLink.claim({ QStringLiteral("Mossgate_Clean") }, 1s), SingleInstance::Role::unanswered)
        << "the lock is the running one's";
}

TEST(SingleInstanceTest, ALockHeldWithNoSocketToReachIsSaidInWords)
{
    vellumtide::test::TempHome home;
    const QString lock = SingleInstance(home.path()).lockPath();
    // Takes the lock directly and not through a SingleInstance, so that it is held while nothing
    // listens.
    const vellumtide::FileLock held = vellumtide::FileLock::take(lock, false);
    ASSERT_TRUE(held.isHeld());

    SingleInstance later(home.path());

    // With nobody to answer, the claim has to give up by itself, and the one second keeps that
    // short.
    EXPECT_EQ(later.claim({ QStringLiteral("Mossgate_Clean") }, 1s), SingleInstance::Role::unanswered);
    EXPECT_EQ(later.refusal(),
        QStringLiteral(
            "Mossgate Dadov already runs for this home folder (its lock %1 is held), but no socket "
            "of it can be reached to hand this start to. Quit it, or end its process, and start "
            "again.")
            .arg(lock));
}

TEST(SingleInstanceTest, ALockThatCannotBeOpenedRefusesTheStartInWords)
{
    vellumtide::test::TempHome home;
    const QString lock = SingleInstance(home.path()).lockPath();
    ASSERT_TRUE(QDir().mkpath(lock)); // a folder where the lock file should be
    SingleInstance instance(home.path());
    // This is refused and not unanswered: the lock is not known to be held, so the start can
    // neither run as the first nor hand itself over.
    EXPECT_EQ(instance.claim({ QStringLiteral("Mossgate_Clean") }, 2s), SingleInstance::Role::refused);
    // The words in brackets are the system's own text for opening a folder as a file.
    EXPECT_EQ(instance.refusal(),
        QStringLiteral("Mossgate Dadov cannot tell whether it already runs for %1: its lock %2 cannot be "
                       "opened (Is a directory).")
            .arg(realSupportFolder(home), lock));

    // The folder is still in the lock's place, so the whole program now meets the same failure and
    // has to print the same words and exit with 1.
    ProgramOnTheHome program({}, home.path());
    ASSERT_TRUE(program.endsWithin(60s)) << "it never runs as the first";
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.errorOutput().contains(instance.refusal())) << program.errorOutput().toStdString();
}

namespace {

constexpr uid_t strangerId = 65534; // nobody

// Listens at its first argument and writes what it hears into its second, answering as a running
// instance would.
const QString strangerListener = QStringLiteral(R"(import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(4)
print("ready", flush=True)
while True:
    c, _ = s.accept()
    data = c.recv(65536)
    open(sys.argv[2], "ab").write(data)
    c.sendall(b"1")
    c.close()
)");

// Both cases have the same listener, run by another user, and differ in who owns the socket file.
// With the file made ours, a look at its owner and mode finds nothing wrong, and the process at
// the other end has to be asked about.
struct StrangerCase {
    const char* name;
    bool socketFileOurs; // only the listener's own uid gives it away
};

class SingleInstanceStrangerTest : public testing::TestWithParam<StrangerCase> { };

// Another user holding the lock and listening in the server's place would be handed this start's
// command line and working folder.
TEST_P(SingleInstanceStrangerTest, AServerOfAnotherUserIsNeverHandedTheStart)
{
    vellumtide::test::TempHome home;
    // Serves to name the paths and never claims, so it neither holds the lock nor listens.
    const SingleInstance place(home.path());
    const QString server = place.serverPath();
    // With the lock held, the start under test cannot become the first and has to turn to the
    // socket.
    const vellumtide::FileLock held = vellumtide::FileLock::take(place.lockPath(), false);
    ASSERT_TRUE(held.isHeld());
    QTemporaryDir strangers;
    // The listener needs a folder of its own to bind its socket and write its record in. Giving a
    // folder away takes root's rights, so elsewhere the test is skipped.
    if (::chown(QFile::encodeName(strangers.path()).constData(), strangerId, strangerId) != 0)
        MOSSGATE_SKIP_WHEN_REFUSED("a folder cannot be given to another user here");
    QProcess listener;
    // Runs in the child between fork and exec. The group is changed before the user, because a
    // process that has given up root may no longer change its group. _exit leaves out the exit
    // handlers copied from the parent, and its code 3 tells the test below that the change was
    // refused.
    listener.setChildProcessModifier([] {
        if (::setgid(strangerId) != 0 || ::setuid(strangerId) != 0) ::_exit(3);
    });
    const QString heard = strangers.filePath(QStringLiteral("heard"));
    listener.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), strangerListener, strangers.filePath(QStringLiteral("s")), heard });
    // The script prints "ready" after listen(), so once there is something to read the socket
    // exists and takes connections.
    if (!listener.waitForReadyRead(30000)) {
        if (listener.exitCode() == 3) MOSSGATE_SKIP_WHEN_REFUSED("no process may run as another user here");
        FAIL() << "the other user's listener did not start";
    }
    // The listener may not create files in our folder, so its socket is moved there. A socket
    // stays bound to its file through a rename, so connecting to the new name reaches the same
    // listener.
    ASSERT_EQ(::rename(QFile::encodeName(strangers.filePath(QStringLiteral("s"))).constData(),
                  QFile::encodeName(server).constData()),
        0);
    // Changes the file and not the listener, which goes on running under the other user's id.
    if (GetParam().socketFileOurs) {
        ASSERT_EQ(::chown(QFile::encodeName(server).constData(), ::geteuid(), ::getegid()), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(server).constData(), 0700), 0);
    }

    SingleInstance later(home.path());
    // The word "private" is the mark that is looked for in the listener's record at the end.
    EXPECT_EQ(later.claim({ QStringLiteral("Mossgate_Clean"), QStringLiteral("--scan-root"),
                              QStringLiteral("private") },
                  5s),
        SingleInstance::Role::refused);
    EXPECT_EQ(later.refusal(),
        QStringLiteral("Mossgate Dadov already runs for %1, but %2 is not a socket of this user alone, so "
                       "nothing was handed to it.")
            .arg(realSupportFolder(home), server));
    // Ended before its record is read, so nothing can be added to it meanwhile.
    listener.kill();
    listener.waitForFinished();
    QFile heardFile(heard);
    // A record that does not exist counts as nothing heard, because the listener creates it on its
    // first connection. A connection that carried no arguments is allowed too, which is why the
    // test looks for the mark and not for an empty file.
    EXPECT_FALSE(heardFile.open(QIODevice::ReadOnly) && heardFile.readAll().contains("private"));
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, SingleInstanceStrangerTest,
    testing::Values(StrangerCase { "a socket file of another user", false },
        StrangerCase { "a listener of another user behind a socket file of ours", true }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
