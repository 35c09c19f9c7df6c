/*
 * Checks how OpenFileHolders names the applications that hold given files open. Process ids come
 * from lsof and names from ps, and the tests use either the real tools or small shell scripts in
 * their place. The scripts log their arguments, which shows how often and with what each tool was
 * run. Whatever keeps the answer from being certain must come back as a doubt, not as "nobody".
 */
#include "base/OpenFileHolders.h"
#include "support/FakeTools.h"
#include "support/TestNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using namespace vellumtide;
using vellumtide::test::caseName;

// Debian's lsof says "nobody" with status 1 and no output; a real holder is in AIModelInUseTest.
TEST(OpenFileHoldersTest, RealLsofFindsNobodyOnAFileNobodyHolds)
{
    QTemporaryDir folder;
    const QString weights = folder.filePath("weights.gguf");
    QFile file(weights);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("gguf");
    file.close();
    // A default Answer has no applications and no doubt, so lsof's status 1 must not count as a
    // failure here.
    EXPECT_EQ(OpenFileHolders::of({ weights }), OpenFileHolders::Answer {});
}

TEST(OpenFileHoldersTest, OneNamePerApplicationAndIdsAskedOnce)
{
    test::FakeTools tools;
    const QString pid = QString::number(::getpid());
    // Prints the same process id twice, as if one process were listed for two files.
    const QString lsof = tools.add("lsof", ("printf '" + pid + "\\n" + pid + "\\n'\n").toUtf8());
    // Appends its arguments to a log beside the script, then prints a full program path with a
    // space in its name. Only the last component, "LM Studio", may appear in the answer.
    const QString ps = tools.add(
        "ps", "echo \"$@\" >> \"$(dirname \"$0\")/ps.log\"; echo /opt/App/Contents/MacOS/LM\\ Studio\n");
    const OpenFileHolders::Answer answer = OpenFileHolders::of({ "/x" }, { lsof, ps });
    EXPECT_EQ(answer, (OpenFileHolders::Answer { { "LM Studio" }, std::nullopt }));
    QFile log(tools.folder() + "/ps.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // A single line in the log proves that ps ran once for the repeated id.
    EXPECT_EQ(log.readAll(), ("-o comm= -p " + pid + "\n").toUtf8());
}

// lsof exits 1 when any file it was asked about is open nowhere, also when it printed the holders of
// the others.
TEST(OpenFileHoldersTest, RealLsofNamesTheHolderOfOneFileAmongFilesNobodyHolds)
{
    QTemporaryDir folder;
    const QString held = folder.filePath("held.gguf");
    const QString free = folder.filePath("free.gguf");
    // Each file is closed at the end of its round, so the test process is not a holder itself.
    for (const QString& path : { held, free }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QProcess holder;
    // Gives sleep the file as its standard input, which keeps it open for as long as the process
    // runs.
    holder.setStandardInputFile(held);
    holder.start("/bin/sleep", { "30" });
    ASSERT_TRUE(holder.waitForStarted());
    EXPECT_EQ(OpenFileHolders::of({ free, held }), (OpenFileHolders::Answer { { "sleep" }, std::nullopt }));
    holder.kill();
    holder.waitForFinished();
}

TEST(OpenFileHoldersTest, ListsEverythingInAFolderButLinksAndAsksAFewHundredPathsAtATime)
{
    QTemporaryDir folder;
    const QDir root(folder.path());
    ASSERT_TRUE(root.mkpath("a/b"));
    // The folder itself and its subfolders are expected as well as the files, which makes 303
    // paths with the 300 images below.
    QStringList expected { folder.path(), folder.filePath("a"), folder.filePath("a/b") };
    for (int index = 0; index < 300; ++index) {
        const QString path = folder.filePath(QStringLiteral("a/b/%1.img").arg(index, 3, 10, QChar(u'0')));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        expected << path;
    }
    // Neither link is added to the expected paths, whether it leads to a real folder or nowhere.
    ASSERT_TRUE(QFile::link(folder.filePath("a"), folder.filePath("link")));
    ASSERT_TRUE(QFile::link("/nowhere", folder.filePath("a/dangling")));
    std::sort(expected.begin(), expected.end());
    const std::optional<QStringList> paths = OpenFileHolders::pathsIn(folder.path());
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, expected);
    EXPECT_EQ(OpenFileHolders::pathsIn(folder.filePath("gone")), std::nullopt);

    test::FakeTools tools;
    const QString lsof = tools.add("lsof", "echo \"$#\" >> \"$(dirname \"$0\")/lsof.log\"; echo \"p$#\"; exit 1\n");
    // The 303 paths are split into runs of 256 and 47. Each run also gets the two arguments given
    // here and one that listing adds, so the script counts 259 and then 50. The script's exit
    // status of 1 raises no doubt.
    const OpenFileHolders::Listing listed = OpenFileHolders::listing(lsof, { "-F", "pn" }, *paths, 5);
    EXPECT_EQ(listed.doubt, std::nullopt);
    EXPECT_EQ(listed.output, "p259\np50\n") << "each run printed its argument count";
    EXPECT_EQ(OpenFileHolders::listing(lsof, { "-t" }, {}, 5).output, "") << "no paths, no run";
    QFile log(tools.folder() + "/lsof.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "259\n50\n");
}

struct DoubtCase {
    const char* name;
    QByteArray lsofScript; // empty: no lsof installed
    QByteArray psScript;
    const char* doubt; // the start of the reason; empty: a clean answer of nobody
};

class OpenFileHoldersDoubtTest : public testing::TestWithParam<DoubtCase> { };

TEST_P(OpenFileHoldersDoubtTest, AnythingButACleanAnswerIsADoubt)
{
    const DoubtCase& c = GetParam();
    test::FakeTools tools;
    // Starts without an lsof. The script is filled in below unless the case leaves it empty, which
    // stands for a system that lacks the tool.
    OpenFileHolders::Setup setup { std::nullopt, tools.add("ps", c.psScript), 0.5 };
    if (!c.lsofScript.isEmpty()) setup.lsof = tools.add("lsof", c.lsofScript);
    const OpenFileHolders::Answer answer = OpenFileHolders::of({ "/x" }, setup);
    // Holds for every case, even where ps would print a name: a doubtful answer must not carry
    // applications too.
    EXPECT_TRUE(answer.applications.isEmpty());
    if (*c.doubt == 0) {
        EXPECT_EQ(answer.doubt, std::nullopt);
        return;
    }
    ASSERT_TRUE(answer.doubt);
    EXPECT_TRUE(answer.doubt->startsWith(QLatin1String(c.doubt))) << answer.doubt->toStdString();
}

// Status 1 with no output is the one clean "nobody". The same status with a warning on stderr is a
// doubt, since some files may have gone unchecked. The hanging script uses exec so that sleep
// replaces the shell and leaves no child behind when it is ended.
INSTANTIATE_TEST_SUITE_P(Cases, OpenFileHoldersDoubtTest,
    testing::Values(DoubtCase { "nobody", "exit 1\n", "exit 0\n", "" },
        DoubtCase { "other status", "exit 2\n", "echo app\n", "lsof exited with 2" },
        DoubtCase { "warning on stderr", "echo 'lsof: WARNING: cannot stat() fuse' >&2; exit 1\n",
            "echo app\n", "lsof reported: lsof: WARNING" },
        DoubtCase { "not a number", "echo 12ab\n", "echo app\n", "lsof printed an unexpected process id" },
        DoubtCase { "zero", "echo 0\n", "echo app\n", "lsof printed an unexpected process id" },
        DoubtCase { "ps fails", "echo 4242\n", "exit 1\n", "ps could not name process 4242" },
        DoubtCase { "ps prints nothing", "echo 4242\n", "echo '  '\n", "ps could not name process 4242" },
        DoubtCase { "lsof hangs", "exec sleep 30\n", "echo app\n", "/" },
        DoubtCase { "lsof missing", "", "echo app\n", "lsof is not installed" }),
    [](const auto& info) { return caseName(info.param.name); });
