#include "organize/ProcessLister.h"
#include "support/FakeTools.h"
#include "support/TestNames.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumtide;
using ProcessLister::WorkingProcess;
using ProcessLister::WorkingProcesses;

namespace {

constexpr qint64 ownPid = 999;

struct ParseCase {
    const char* name;
    QByteArray fields;
    WorkingProcesses expected;
};

class ProcessListerParse : public testing::TestWithParam<ParseCase> { };

struct BusyCase {
    const char* name;
    WorkingProcesses processes;
    std::optional<QString> text;
};

class ProcessListerBusy : public testing::TestWithParam<BusyCase> { };

WorkingProcess in(qint64 pid, const char* command, const char* cwd)
{
    return { pid, command, cwd };
}

} // namespace

TEST_P(ProcessListerParse, ReadsLsofFieldLines)
{
    EXPECT_EQ(ProcessLister::parse(GetParam().fields, ownPid), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ProcessLister, ProcessListerParse,
    testing::Values(ParseCase { "one record then a second folder of the same process",
                        "p12\ncnode\nn/Users/dev/site\nn/Users/dev/other\n",
                        { in(12, "node", "/Users/dev/site"), in(12, "node", "/Users/dev/other") } },
        ParseCase { "a folder before any process is dropped", "n/a\np3\ncsh\nn/b\n", { in(3, "sh", "/b") } },
        ParseCase { "a folder after a process that is no number is dropped", "p1x\ncsh\nn/a\np+4\nn/b\n",
            { in(4, "", "/b") } },
        ParseCase { "an overflowing process id is no process", "p99999999999999999999\nn/a\n", {} },
        ParseCase { "a process line clears the command", "p5\nczsh\np6\nn/c\n", { in(6, "", "/c") } },
        ParseCase { "the own process and other fields are left out",
            "p999\ncme\nn/own\np7\nfcwd\ncvim\nn/d\n", { in(7, "vim", "/d") } },
        ParseCase { "a readlink complaint is kept as written",
            "p1\ncsystemd\nn/proc/1/cwd (readlink: Permission denied)\n",
            { in(1, "systemd", "/proc/1/cwd (readlink: Permission denied)") } }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST_P(ProcessListerBusy, NamesTheMostTellingProcessInsideTheFolder)
{
    EXPECT_EQ(ProcessLister::busyText("/h/app", GetParam().processes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(ProcessLister, ProcessListerBusy,
    testing::Values(BusyCase { "an agent beats an earlier interpreter",
                        { in(1, "node", "/h/app"), in(2, "claude", "/h/app/web") }, "Claude Code" },
        BusyCase { "the first of two unlisted commands", { in(1, "vim", "/h/app"), in(2, "make", "/h/app") },
            "vim" },
        BusyCase { "a login shell is a terminal", { in(1, "-zsh", "/h/app") }, "a terminal" },
        BusyCase { "a shell ranks above an unlisted command",
            { in(1, "vim", "/h/app"), in(2, "bash", "/h/app") }, "a terminal" },
        BusyCase { "disclaimer alone is still named", { in(1, "disclaimer", "/h/app") }, "disclaimer" },
        BusyCase { "disclaimer gives way to anything else",
            { in(1, "disclaimer", "/h/app"), in(2, "make", "/h/app") }, "make" },
        BusyCase { "an empty command is named by its number", { in(4711, "", "/h/app") }, "process 4711" },
        BusyCase { "a sibling folder with a longer name is not inside", { in(1, "claude", "/h/apple") },
            std::nullopt },
        BusyCase { "nobody", {}, std::nullopt }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(ProcessLister, RealLsofSeesASleepWorkingInAFolderButNeverThisProcess)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess sleeper;
    sleeper.setWorkingDirectory(folder.path());
    sleeper.start("/bin/sleep", { "30" });
    ASSERT_TRUE(sleeper.waitForStarted());

    const auto processes = ProcessLister::workingProcesses();
    sleeper.kill();
    sleeper.waitForFinished();

    ASSERT_TRUE(processes.has_value());
    EXPECT_EQ(ProcessLister::busyText(folder.path(), *processes), "sleep");
    for (const WorkingProcess& process : *processes)
        EXPECT_NE(process.pid, QCoreApplication::applicationPid());
}

TEST(ProcessLister, AListingThatCannotBeTakenIsNoListing)
{
    test::FakeTools tools;
    tools.add("lsof", "sleep 5\n");
    EXPECT_EQ(ProcessLister::workingProcesses(0.3), std::nullopt);
    tools.add("lsof", "echo 'p1'; echo 'cnode'; echo 'n/h/app'; exit 1\n");
    EXPECT_EQ(ProcessLister::workingProcesses(), WorkingProcesses { in(1, "node", "/h/app") });
}
