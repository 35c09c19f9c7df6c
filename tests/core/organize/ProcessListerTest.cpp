/*
 * Checks which process is named as keeping a folder busy, and that the system's process listing
 * feeds that choice correctly. The first suite passes hand-made lists to the choice, so ranking
 * and path matching are tested without real processes. The second starts a shell in a real folder,
 * takes a listing and asks the same question of it. The last test covers a listing that could not
 * be taken.
 */
#include "organize/ProcessLister.h"
#include "support/HoldingProcess.h"
#include "support/TestNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumtide;
using ProcessLister::WorkingProcess;
using ProcessLister::WorkingProcesses;

namespace {

struct BusyCase {
    const char* name;
    // The order matters where two commands rank equally, since the first one is then named.
    WorkingProcesses processes;
    // Holds no value when nobody works inside the folder.
    std::optional<QString> text;
};

class ProcessListerBusy : public testing::TestWithParam<BusyCase> { };

WorkingProcess in(qint64 pid, const char* command, const char* cwd)
{
    return { pid, command, cwd };
}

} // namespace

TEST_P(ProcessListerBusy, NamesTheMostTellingProcessInsideTheFolder)
{
    EXPECT_EQ(ProcessLister::busyText("/h/app", GetParam().processes), GetParam().text);
}

// The rows fix a ranking: an agent, then a shell, then an unlisted command, then "disclaimer". The
// leading dash of "-zsh" marks a login shell and must not hide it. "/h/apple" begins with the text
// "/h/app", so a bare prefix comparison would wrongly call the folder busy.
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

struct WorkingCase {
    const char* name;
    QString folder;
};

class ProcessListerWorking : public testing::TestWithParam<WorkingCase> { };

// A tool's text escapes a newline, and bytes past ASCII under the C locale; the kernel's name of the
// working folder is the folder's own.
TEST_P(ProcessListerWorking, SeesAShellWorkingInAFolderOfAnyNameButNeverThisProcess)
{
    QTemporaryDir root;
    const QString folder = root.filePath(GetParam().folder);
    // The shell works in "src", one level down, so the test also covers a process below the folder
    // that is asked about.
    ASSERT_TRUE(QDir().mkpath(folder + "/src"));
    // The sibling shares the folder's whole name as a prefix and must stay free.
    ASSERT_TRUE(QDir().mkpath(folder + "-sibling"));
    // Declared outside the block so that the listing outlives the shell, which has to run only
    // while the listing is taken.
    std::optional<WorkingProcesses> processes;
    {
        test::HoldingProcess shell("bash", folder + "/src");
        ASSERT_TRUE(shell.isRunning());
        processes = ProcessLister::workingProcesses();
    }
    ASSERT_TRUE(processes.has_value());
    // The listing holds resolved paths, so the folder is resolved too; a temporary directory
    // reached through a link would not match otherwise.
    EXPECT_EQ(ProcessLister::busyText(QDir(folder).canonicalPath(), *processes), "a terminal");
    EXPECT_EQ(ProcessLister::busyText(QDir(folder + "-sibling").canonicalPath(), *processes), std::nullopt);
    for (const WorkingProcess& process : *processes)
        EXPECT_NE(process.pid, QCoreApplication::applicationPid());
}

INSTANTIATE_TEST_SUITE_P(ProcessLister, ProcessListerWorking,
    testing::Values(WorkingCase { "plain", "app" }, WorkingCase { "a newline", "new\nline" },
        WorkingCase { "non ASCII letters", QStringLiteral("na\u00EFve \u65E5\u672C") }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(ProcessLister, AListingThatCannotBeTakenIsNoListing)
{
    // No value differs from an empty list: the first means that nothing is known, the second that
    // nobody is working anywhere. A caller that mixed them up would take a busy folder for a free
    // one.
    EXPECT_EQ(ProcessLister::workingProcesses(0), std::nullopt);
}
