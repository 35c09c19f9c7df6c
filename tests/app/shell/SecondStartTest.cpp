#include "app/shell/ProgramOnTheHome.h"
#include "archive/CopiesInProgress.h"
#include "base/Shell.h"
#include "support/ArchiveHelper.h"
#include "support/FakeTools.h"
#include "support/SshServer.h"
#include "support/TempHome.h"
#include "support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace mossgate::test;
using namespace vellumtide;
using namespace vellumtide::test;
using namespace std::chrono_literals;

namespace {

// The program started on a home where an archive runs (the stand-in for a first instance, holding its
// copy in the middle): its start-up clean-up must leave that copy alone. A copy whose maker is gone
// is recorded beside it, so that its removal shows the clean-up has run.
class SecondStartTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        project = home.makeDir("projects/demo");
        for (int folder = 0; folder < 20; ++folder)
            for (int file = 0; file < 50; ++file)
                home.writeFile(QString("projects/demo/src%1/file%2.txt").arg(folder).arg(file),
                    QByteArray::number(folder * 1000 + file));
        QFile big(project + "/big.bin");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(9 * 1024 * 1024, 'b'));
        big.close();
        original = treeDigest(project);
        left = home.makeDir("volume/.old.partial-0123456789ab");
        home.writeFile("volume/.old.partial-0123456789ab/file", "x");
        static_cast<void>(CopiesInProgress().add({ left, {}, {} })); // its maker is gone at once
    }

    // Starts the program and waits until its start-up has removed, and forgotten, the copy nobody
    // makes any more.
    void startTheProgramAndLetItCleanUp()
    {
        ProgramOnTheHome program({}, home.path());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !QFileInfo::exists(left)
                    && !CopiesInProgress().copies().contains(CopiesInProgress::Copy { left, {}, {} });
            },
            60000))
            << "the program's start-up removes what no one holds";
    }

    QString trashed(const QString& name) const { return home.dataHome() + "/Trash/files/" + name; }

    TempHome home;
    QString project;
    QMap<QString, QByteArray> original;
    QString left;
};

} // namespace

TEST_F(SecondStartTest, AFolderArchiveGoesOnWholeWhileTheProgramStarts)
{
    const QString volume = home.filePath("volume");
    ArchiveHelper archive({ "folder", project, volume });
    ASSERT_TRUE(archive.waitUntilCopying());

    startTheProgramAndLetItCleanUp();
    archive.resume();

    ASSERT_EQ(archive.outcome(), "finished " + volume + "/demo");
    EXPECT_EQ(treeDigest(volume + "/demo"), original);
    EXPECT_FALSE(QFileInfo::exists(project));
    EXPECT_EQ(treeDigest(trashed("demo")), original);
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

TEST_F(SecondStartTest, AnArchiveOverSshGoesOnWholeWhileTheProgramStarts)
{
    SshServer server;
    ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
    FakeTools tools;
    server.installClient(tools);
    // The local tar stops after its first 64 KiB until the gate is opened, so the program starts while
    // the server holds part of the copy.
    const QString gate = home.filePath("gate");
    const QString reached = home.filePath("reached");
    ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    tools.add("tar",
        QString("/usr/bin/tar \"$@\" | { head -c 65536; : >%1; cat %2 >/dev/null; cat; }\n")
            .arg(Shell::quote(reached), Shell::quote(gate))
            .toUtf8());
    const QString base = server.home() + "/Archive";
    ArchiveHelper archive({ "ssh", project, server.user(), server.host(), base });
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(reached); }, 60000));

    startTheProgramAndLetItCleanUp();
    QFile opened(gate);
    ASSERT_TRUE(opened.open(QIODevice::WriteOnly));
    opened.close();

    ASSERT_EQ(archive.outcome(), "finished " + server.user() + "@127.0.0.1:" + base + "/demo");
    EXPECT_EQ(treeDigest(base + "/demo"), original);
    EXPECT_EQ(
        QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList { "demo" });
    EXPECT_FALSE(QFileInfo::exists(project));
    EXPECT_EQ(treeDigest(trashed("demo")), original);
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}
