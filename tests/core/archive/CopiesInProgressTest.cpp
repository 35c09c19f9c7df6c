/*
 * Checks what a start does with copies that earlier runs left half made. Adding a copy writes an
 * entry to a JSON record and returns a Hold; cleanUp() then goes through the entries and sorts
 * them into removed, left or unowned, passing over in silence those still held. Holds are dropped
 * inside the process, by killing a helper process, or were never there because the entry names no
 * usable owner. The last tests build a leftover with closed folders and a link leading out of it,
 * and remove it once through a start and once through the shell command meant for servers.
 */
#include "archive/CopiesInProgress.h"
#include "archive/SSHArchiveService.h"
#include "base/AppSupport.h"
#include "base/ByteCountFormatter.h"
#include "base/Shell.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/ArchiveHelper.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

class CopiesInProgressTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a home that was
    // not made.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    // A hidden copy with one file of `bytes` in it.
    QString partialCopy(const QString& relative, qint64 bytes) const
    {
        const QString path = home.makeDir(relative);
        makeFile(path + "/src.bin", bytes);
        return path;
    }

    QString recordPath() const { return AppSupport::folder(home.path()) + "/" + CopiesInProgress::fileName; }

    // Uses EXPECT because ASSERT needs a function returning void. If the record cannot be opened,
    // the failure is noted and the array comes back empty.
    QJsonArray stored() const
    {
        QFile file(recordPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).array();
    }

    TempHome home;
};

} // namespace

TEST_F(CopiesInProgressTest, ACopyHeldInThisProcessIsLeftAloneUntilItsHoldGoes)
{
    const QString partial = partialCopy("USB/.demo.partial-0123456789ab", 3000);
    const CopiesInProgress copies;
    // Kept in an optional so that the test can end the hold midway, without ending a scope.
    std::optional<CopiesInProgress::Hold> hold = copies.add({ partial, {}, {} });

    const QJsonObject owner = stored().at(0).toObject().value("owner").toObject();
    EXPECT_EQ(owner.value("process").toInteger(), QCoreApplication::applicationPid());
    EXPECT_FALSE(owner.value("computer").toString().isEmpty());
    EXPECT_EQ(stored().at(0).toObject().value("path").toString(), partial);

    // A held copy shows up in none of the lists: it is neither removed nor reported as a problem.
    const CopiesInProgress::Cleanup whileHeld = copies.cleanUp();
    EXPECT_TRUE(whileHeld.removed.isEmpty() && whileHeld.left.isEmpty() && whileHeld.unowned.isEmpty());
    EXPECT_TRUE(QFile::exists(partial + "/src.bin"));
    EXPECT_EQ(copies.copies().size(), 1);

    // Ends the hold but not the entry, which is what lets the next cleanUp() find the copy and
    // remove it.
    hold.reset();
    const CopiesInProgress::Cleanup afterwards = copies.cleanUp();
    EXPECT_EQ(afterwards.removed, QStringList { partial + " (" + ByteCountFormatter::string(3000) + ")" });
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(copies.copies().isEmpty());
    EXPECT_TRUE(QDir(recordPath() + ".owners").isEmpty()) << "no lock file is left behind";
}

// An archive cut short while it wrote the list beside its copy, before the two were recorded as one
// placement: one archive, named once, with its list.
TEST_F(CopiesInProgressTest, ACopyAndTheListWrittenForItAreOneCopyRemoved)
{
    // The two hidden names end in different digits, so the suffix cannot be what pairs them; they
    // share the folder and the "demo" part.
    const QString partial = partialCopy("USB/.demo.partial-0123456789ab", 3000);
    const QString list = home.filePath("USB/.demo.kept-modes.partial-ba9876543210");
    ASSERT_TRUE(QFile(list).open(QIODevice::WriteOnly));
    // Both holds end with the inner block while their entries stay in the record, as after a run
    // that was cut short.
    const CopiesInProgress copies;
    {
        const CopiesInProgress::Hold copyHold = copies.add({ partial, {}, {} });
        const CopiesInProgress::Hold listHold = copies.add({ list, {}, {} });
    }

    const CopiesInProgress::Cleanup cleanup = copies.cleanUp();

    EXPECT_EQ(cleanup.removed,
        QStringList {
            partial + " (" + ByteCountFormatter::string(3000) + ") and its list of permissions and links" });
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_FALSE(QFileInfo::exists(list));
    EXPECT_TRUE(copies.copies().isEmpty());
}

TEST_F(CopiesInProgressTest, ACopyIsRemovedOnlyOnceTheProcessMakingItIsKilled)
{
    const QString project = makeProject(home.filePath("projects"));
    const QString volume = home.filePath("volume");
    ArchiveHelper application({ "folder", project, volume });
    ASSERT_TRUE(application.waitUntilCopying());
    // Read from the record the helper process wrote, which this process shares through the
    // temporary home.
    const QList<CopiesInProgress::Copy> recorded = CopiesInProgress().copies();
    ASSERT_EQ(recorded.size(), 1);
    const QString partial = recorded.first().path;

    const CopiesInProgress::Cleanup whileRunning = CopiesInProgress().cleanUp();

    EXPECT_TRUE(whileRunning.removed.isEmpty()) << whileRunning.removed.join("\n").toStdString();
    EXPECT_TRUE(whileRunning.left.isEmpty()) << whileRunning.left.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(partial + "/big.bin"));
    // The entry must survive the first cleanUp() unchanged, or the one after the kill would have
    // nothing to go by.
    EXPECT_EQ(CopiesInProgress().copies(), recorded);

    application.killEverything();
    const CopiesInProgress::Cleanup afterKill = CopiesInProgress().cleanUp();

    ASSERT_EQ(afterKill.removed.size(), 1);
    // Only the start of the text is compared, since the size depends on how far the copying had
    // got when the kill came.
    EXPECT_TRUE(afterKill.removed.first().startsWith(partial + " ("))
        << afterKill.removed.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

// An earlier version wrote no owner, and it may still be running (it took no lock of its own): its
// copies are named once, never removed.
TEST_F(CopiesInProgressTest, AnEntryWithoutAnOwnerIsNamedOnceAndNeverRemoved)
{
    const QString partial = partialCopy("USB/.old.partial-0123456789ab", 2000);
    // A folder that exists, one that is gone and one on a server. The gone one is reported
    // nowhere; the server's is named as user@host:path without a size.
    const QJsonArray earlier { QJsonObject { { "path", partial } },
        QJsonObject { { "path", home.filePath("USB/.gone.partial-0123456789ab") } },
        QJsonObject { { "path", "/srv/.old.partial-0123456789ab" }, { "user", "me" }, { "host", "nas" } } };
    // writeFile() is given a path relative to the home, while recordPath() is absolute.
    home.writeFile(QDir(home.path()).relativeFilePath(recordPath()), QJsonDocument(earlier).toJson());

    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    EXPECT_EQ(cleanup.unowned,
        (QStringList { partial + " (" + ByteCountFormatter::string(2000) + ")",
            "me@nas:/srv/.old.partial-0123456789ab" }));
    EXPECT_TRUE(cleanup.removed.isEmpty());
    EXPECT_TRUE(cleanup.left.isEmpty());
    EXPECT_TRUE(QFile::exists(partial + "/src.bin"));
    // Naming an unowned copy also drops its entry, which is why the second cleanUp() has nothing
    // to say.
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    EXPECT_TRUE(CopiesInProgress().cleanUp().unowned.isEmpty()) << "named once";
}

TEST_F(CopiesInProgressTest, AnOwnerKeyThatIsNoLockNameCountsAsNoOwner)
{
    const QString partial = partialCopy("USB/.odd.partial-0123456789ab", 10);
    // The owner is complete but for its lock value, which is a path climbing out of its folder and
    // not a plain name. The entry must then be treated like one without an owner: named, with its
    // files left in place.
    const QJsonArray written { QJsonObject { { "path", partial },
        { "owner", QJsonObject { { "lock", "../../escape" }, { "process", 1 }, { "computer", "x" } } } } };
    home.writeFile(QDir(home.path()).relativeFilePath(recordPath()), QJsonDocument(written).toJson());

    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    EXPECT_EQ(cleanup.unowned.size(), 1);
    EXPECT_TRUE(QFile::exists(partial + "/src.bin"));
}

namespace {

// Gives `root` and everything below it to `user`, never following a link.
void giveAllTo(const QString& root, uid_t user)
{
    // The iterator below does not yield the root itself, so it is changed first. lchown changes a
    // link and not its target.
    ASSERT_EQ(::lchown(QFile::encodeName(root).constData(), user, user), 0) << root.toStdString();
    // Hidden is needed because the copies' names begin with a dot, and System so that links with
    // no target are listed as well. Without FollowSymlinks the iterator does not descend into
    // linked folders.
    QDirIterator below(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (below.hasNext()) {
        const QString path = below.next();
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
    }
}

// chmod follows links, so this is for real folders only. A failed ASSERT leaves just this
// function, not the caller.
void setModeOf(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

} // namespace

// A project's read-only folders (0500; Go's module cache is 0555) are read-only in its copy too, and a
// folder may even be closed to its owner (0000); a link in the copy leads to a read-only folder of the
// home. As root, the test plays an owner who is not, whom permissions bind.
class ReadOnlyLeftoverTest : public testing::Test {
protected:
    // Everything is created before any mode is narrowed: once a folder is 0555 or 0000, an
    // ordinary user can no longer put files into it. The change of owner comes last, so that it
    // covers the finished tree.
    void SetUp() override
    {
        {
            // The run that made it was killed: its hold is gone, its entry stays.
            const CopiesInProgress::Hold killed = CopiesInProgress().add({ staged, {}, {} });
        }
        const QString module
            = home.makeDir("volume/.demo.partial-0123456789ab/go/pkg/mod/example.com/lib@v1");
        makeFile(module + "/lib.go", 100);
        const QString closed = home.makeDir("volume/.demo.partial-0123456789ab/closed");
        makeFile(closed + "/secret", 10);
        makeFile(outside + "/keep", 10);
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                      QFile::encodeName(staged + "/outside").constData()),
            0);
        for (const QString& readOnly : { module, staged + "/go/pkg/mod/example.com", staged + "/go/pkg/mod" })
            setModeOf(readOnly, 0555);
        setModeOf(closed, 0000);
        setModeOf(outside, 0500);
        if (user != ::geteuid()) giveAllTo(home.path(), user);
    }

    // The link inside the copy points to this outside folder. A removal that followed it would
    // show here as a mode other than 0500 or as a missing "keep".
    void expectOnlyTheCopyGone() const
    {
        EXPECT_FALSE(QFileInfo::exists(staged));
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(outside).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0500);
        EXPECT_TRUE(QFileInfo::exists(outside + "/keep"));
    }

    // Must stay declared before staged and outside, whose initializers create folders in it.
    TempHome home;
    // Root passes permission checks, which would make the closed folders no obstacle, so a run as
    // root uses another id. Any other user keeps its own.
    uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    QString staged = home.makeDir("volume/.demo.partial-0123456789ab");
    QString outside = home.makeDir("outside");
};

// Removed at the next start by its owner, who gives itself permission on its own copy's folders first.
TEST_F(ReadOnlyLeftoverTest, TheNextStartRemovesTheHiddenCopy)
{
    ArchiveHelper start({ "clean-up" }, user);

    ASSERT_EQ(start.outcome(), "finished clean-up");
    const QStringList said = start.remainingLines();
    ASSERT_EQ(said.size(), 1) << said.join("; ").toStdString();
    EXPECT_TRUE(said[0].startsWith("removed " + staged + " (")) << said[0].toStdString();
    expectOnlyTheCopyGone();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

// A server's hidden copy goes by the command the server runs as its account.
TEST_F(ReadOnlyLeftoverTest, TheServersRemovalCommandRemovesTheHiddenCopy)
{
    QProcess shell;
    const uid_t account = user;
    shell.setChildProcessModifier([account] {
        // The user id is changed last because giving up root also gives up the right to change
        // groups. _exit ends the child without running the exit handlers it inherited from the
        // test process.
        if (::setgroups(0, nullptr) != 0 || ::setgid(account) != 0 || ::setuid(account) != 0) ::_exit(126);
    });
    // removalCommand() takes a path already quoted for the shell.
    shell.start("/bin/sh", { "-c", SSHArchiveService::removalCommand(Shell::quote(staged)) });
    ASSERT_TRUE(shell.waitForFinished(60000));

    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    expectOnlyTheCopyGone();
}
