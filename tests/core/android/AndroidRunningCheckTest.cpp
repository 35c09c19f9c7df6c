#include "android/AndroidCatalog.h"
#include "android/AndroidCatalogError.h"

#include "core/android/AndroidHome.h"
#include "support/FakeTools.h"
#include "support/OverlayTemp.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;
namespace Catalog = vellumtide::AndroidCatalog;

namespace {

// The reason of the check's failure, or the names it found joined with ",".
QString outcome(const QString& folder, const Catalog::ProcessCheck& check = {})
{
    try {
        return Catalog::isRunning(folder, check).join(u',');
    } catch (const AndroidCatalogError& error) {
        EXPECT_EQ(error.kind(), AndroidCatalogError::Kind::processCheckFailed);
        return QStringLiteral("failed: ") + error.payload();
    }
}

TEST(AndroidRunningCheckTest, RealLsofSeesAnEmulatorHoldingAFile)
{
    AndroidHome android;
    const QString pixel = android.avdFile(QStringLiteral("Pixel_8.avd"));
    EXPECT_EQ(outcome(pixel), "") << "nothing holds its files yet";
    {
        RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/userdata-qemu.img")));
        // ps gives Linux's command name, cut to 15 characters.
        EXPECT_EQ(outcome(pixel), "qemu-system-x86");
        EXPECT_EQ(outcome(android.avdFile(QStringLiteral("Tablet.avd"))), "") << "another AVD is not running";
    }
    {
        RunningProcess editor(
            android.avdFile(QStringLiteral("Pixel_8.avd/config.ini")), QStringLiteral("indexer"));
        EXPECT_EQ(outcome(pixel), "") << "a process that is no emulator does not count";
    }
    android.home.makeSymlink(QStringLiteral(".android/avd/Link.avd"), pixel);
    for (const char* folder : { "Link.avd", "Gone.avd", "Pixel_8.ini" })
        EXPECT_EQ(outcome(android.avdFile(QLatin1String(folder))),
            "failed: AVD folder is missing or is a symbolic link");
}

struct ToolCase {
    const char* name;
    QByteArray lsof; // the fake lsof's script
    QByteArray ps; // the fake ps's script: "$4" is the process id
    QString expected;
};

class AndroidRunningToolsTest : public testing::TestWithParam<ToolCase> { };

TEST_P(AndroidRunningToolsTest, JudgesWhatTheToolsAnswer)
{
    TempHome home;
    const QString folder = home.makeDir(QStringLiteral("P.avd"));
    FakeTools tools;
    tools.add(QStringLiteral("lsof"), GetParam().lsof);
    tools.add(QStringLiteral("ps"), GetParam().ps);
    EXPECT_EQ(outcome(folder), GetParam().expected);
}

const QByteArray psTable = "case \"$4\" in\n"
                           "  11) echo /opt/sdk/emulator/qemu/linux-x86_64/qemu-system-aarch64 ;;\n"
                           "  12) echo /opt/sdk/emulator/emulator ;;\n"
                           "  13) echo '  /usr/bin/Emulator  ' ;;\n"
                           "  14) echo /usr/bin/emulator5 ;;\n"
                           "  15) echo /usr/bin/qemux ;;\n"
                           "  16) echo /usr/bin/code ;;\n"
                           "  17) echo '   ' ;;\n"
                           "  *) exit 1 ;;\n"
                           "esac\n";

INSTANTIATE_TEST_SUITE_P(ExitCases, AndroidRunningToolsTest,
    testing::Values(ToolCase { "exit 1 and nothing printed", "exit 1\n", psTable, "" },
        ToolCase { "exit 1 with ids, as Debian's lsof does", "printf '11\\n12\\n'; exit 1\n", psTable,
            "emulator,qemu-system-aarch64" },
        ToolCase { "exit 0 with a repeated id", "printf '12\\n12 13\\n'\n", psTable, "Emulator,emulator" },
        ToolCase { "near names do not match", "echo 14 15 16\n", psTable, "" },
        ToolCase { "exit 2", "exit 2\n", psTable, "failed: lsof could not inspect all AVD files" },
        ToolCase { "a warning on standard error", "echo 'lsof: WARNING: can't stat() fuse' >&2\n", psTable,
            "failed: lsof could not inspect all AVD files" },
        ToolCase { "an id of zero", "echo 0\n", psTable, "failed: lsof returned an invalid process ID" },
        ToolCase { "a negative id", "echo -- -3\n", psTable, "failed: lsof returned an invalid process ID" },
        ToolCase { "a word", "echo pid\n", psTable, "failed: lsof returned an invalid process ID" },
        ToolCase { "an id beyond 32 bits", "echo 2147483648\n", psTable,
            "failed: lsof returned an invalid process ID" },
        ToolCase { "a process that ended", "echo 99\n", psTable,
            "failed: a process changed during inspection; try again" },
        ToolCase { "ps printing only blanks", "echo 17\n", psTable,
            "failed: a process changed during inspection; try again" },
        ToolCase { "another process and an ended one", "echo 16 99\n", psTable,
            "failed: a process changed during inspection; try again" }),
    [](const auto& info) { return caseName(info.param.name); });

TEST(AndroidRunningToolsFailureTest, NamesTheRunnerErrors)
{
    TempHome home;
    const QString folder = home.makeDir(QStringLiteral("P.avd"));
    FakeTools tools;
    tools.add(QStringLiteral("lsof"), "echo 11\n");
    const QString ps = tools.add(QStringLiteral("ps"), "exec sleep 5\n");
    Catalog::ProcessCheck check;
    check.timeout = 0.5;
    EXPECT_EQ(outcome(folder, check), QStringLiteral("failed: %1 did not finish within 0.5 seconds").arg(ps));
    check.lsof = tools.folder() + QStringLiteral("/no-lsof");
    EXPECT_TRUE(outcome(folder, check).startsWith("failed: " + check.lsof + ": "))
        << "a launch failure names the path";
}

TEST(AndroidRunningToolsFailureTest, AsksAboutARepeatedIdOnce)
{
    TempHome home;
    const QString folder = home.makeDir(QStringLiteral("P.avd"));
    FakeTools tools;
    tools.add(QStringLiteral("lsof"), "printf '12\\n12\\n 12'; exit 1\n");
    tools.add(
        QStringLiteral("ps"), "echo \"$4\" >> '" + tools.folder().toUtf8() + "/ps.log'\necho emulator\n");
    EXPECT_EQ(outcome(folder), "emulator");
    QFile log(tools.folder() + QStringLiteral("/ps.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "12\n");
}

TEST(AndroidInventoryTest, RunningSharedAndUncheckableAVDsAreNotRemovable)
{
    AndroidHome android;
    RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/userdata-qemu.img")));
    const AndroidInventory inventory = Catalog::inventory(android.home.path(), {});
    QStringList lines;
    for (const AndroidAVD& avd : inventory.avds)
        lines << avd.name + (avd.isRunning ? " running" : "") + (avd.isRemovable ? " removable" : "");
    EXPECT_EQ(lines,
        QStringList({ "Old", "Outside", "Pixel_8 running", "Shared_A", "Shared_B", "Tablet removable" }));
    ASSERT_EQ(inventory.components.size(), 5);
    EXPECT_EQ(inventory.components[1].avdNames, QStringList { "Pixel_8" });
}

// In a container /tmp and the home lie on an overlay, whose files show another device than their folders:
// a check that stops at a device boundary (`lsof +D`) sees nobody holding them.
TEST(AndroidInventoryTest, AnEmulatorHoldingAFileOnAnOverlayIsSeen)
{
    OverlayTemp overlay;
    if (!overlay.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(overlay.skipReason().toStdString());
    AndroidHome android;
    ASSERT_TRUE(android.home.path().startsWith(overlay.path() + u'/'));
    const QString pixel = android.avdFile(QStringLiteral("Pixel_8.avd"));
    android.home.writeFile(QStringLiteral(".android/avd/Pixel_8.avd/snapshots/default_boot/ram.bin"), "ram");
    RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/snapshots/default_boot/ram.bin")));
    EXPECT_EQ(outcome(pixel), "qemu-system-x86");
    EXPECT_EQ(outcome(android.avdFile(QStringLiteral("Tablet.avd"))), "");
    QStringList lines;
    for (const AndroidAVD& avd : Catalog::inventory(android.home.path(), {}).avds)
        lines << avd.name + (avd.isRunning ? " running" : "") + (avd.isRemovable ? " removable" : "");
    EXPECT_EQ(lines,
        QStringList({ "Old", "Outside", "Pixel_8 running", "Shared_A", "Shared_B", "Tablet removable" }));
}

struct SharedLsofCase {
    const char* name;
    QByteArray lsof; // what the fake lsof prints, PIXEL and TABLET standing for the AVD folders
    int exitCode;
    QStringList expected; // Pixel_8 and Tablet as the inventory shows them
    int lsofRuns;
};

class AndroidInventoryLsofTest : public testing::TestWithParam<SharedLsofCase> { };

TEST_P(AndroidInventoryLsofTest, ChecksEveryAVDWithOneLsofRun)
{
    AndroidHome android;
    FakeTools tools;
    const QByteArray log = tools.folder().toUtf8() + "/lsof.log";
    QByteArray printed = GetParam().lsof;
    printed.replace("PIXEL", android.avdPath("Pixel_8.avd")).replace("TABLET", android.avdPath("Tablet.avd"));
    tools.add(QStringLiteral("lsof"),
        "echo \"$*\" >> '" + log + "'\ncat <<'END'\n" + printed + "\nEND\nexit "
            + QByteArray::number(GetParam().exitCode) + "\n");
    tools.add(QStringLiteral("ps"), psTable);
    const AndroidInventory inventory = Catalog::inventory(android.home.path(), {});
    QStringList lines;
    for (const AndroidAVD& avd : inventory.avds)
        if (avd.name == "Pixel_8" || avd.name == "Tablet")
            lines << avd.name + (avd.isRunning ? " running" : "") + (avd.isRemovable ? " removable" : "");
    EXPECT_EQ(lines, GetParam().expected);
    QFile runs(QString::fromUtf8(log));
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    const QList<QByteArray> calls = runs.readAll().split('\n');
    EXPECT_EQ(calls.size() - 1, GetParam().lsofRuns) << calls.join('|').toStdString();
    EXPECT_TRUE(calls[0].startsWith("-F pn -- ")) << calls[0].toStdString();
    EXPECT_TRUE(calls[0].contains("Pixel_8.avd/userdata-qemu.img")) << "asked file by file";
}

INSTANTIATE_TEST_SUITE_P(Cases, AndroidInventoryLsofTest,
    testing::Values(SharedLsofCase { "nothing open", "", 1, { "Pixel_8 removable", "Tablet removable" }, 1 },
        SharedLsofCase { "an emulator in one folder", "p11\nf0\nnPIXEL/userdata-qemu.img", 0,
            { "Pixel_8 running", "Tablet removable" }, 1 },
        SharedLsofCase { "an editor in the other", "p11\nnPIXEL/a.img\np16\nf3\nnTABLET/config.ini", 1,
            { "Pixel_8 running", "Tablet removable" }, 1 },
        SharedLsofCase { "a file named outside every folder counts for all", "p12\nn/proc/escaped\\x0a", 1,
            { "Pixel_8 running", "Tablet running" }, 1 },
        SharedLsofCase { "a process that ended leaves its folder unchecked",
            "p99\nnTABLET/a\np12\nnTABLET/b\np16\nnPIXEL/c", 1, { "Pixel_8 removable", "Tablet" }, 1 },
        SharedLsofCase {
            "an invalid id has each folder checked alone", "p0\nnPIXEL/a", 1, { "Pixel_8", "Tablet" }, 6 },
        SharedLsofCase { "a failed run has each folder checked alone", "", 2, { "Pixel_8", "Tablet" }, 6 }),
    [](const auto& info) { return caseName(info.param.name); });

TEST(AndroidInventoryTest, EmptyHomesAndAVDsWithoutAnSdk)
{
    TempHome home;
    EXPECT_TRUE(Catalog::inventory(home.path(), {}).isEmpty());
    home.writeFile(QStringLiteral(".android/avd/A.ini"), "path.rel=avd/A.avd\n");
    home.writeFile(QStringLiteral(".android/avd/A.avd/userdata-qemu.img"), QByteArray(4096, 'a'));
    const AndroidInventory inventory = Catalog::inventory(home.path(), {});
    ASSERT_EQ(inventory.avds.size(), 1);
    EXPECT_GT(inventory.avds[0].sizeBytes, 0);
    EXPECT_TRUE(inventory.avds[0].isRemovable);
    EXPECT_TRUE(inventory.components.isEmpty());
}

} // namespace
