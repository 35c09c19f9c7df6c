#include "archive/RemoteSync.h"

#include "support/TestNames.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// A server's `sync` that takes neither options nor operands (coreutils before 8.24), whose whole-system
// write does `wholeSystem`.
struct OldSyncBound {
    const char* name;
    const char* wholeSystem;
    // Expected from the whole command, not from the script: the held row's sleep would itself end
    // with 0, yet 1 is expected.
    int status;
    // Compared with all of the trimmed error output, so the script's "extra operand" complaint
    // must not show through.
    const char* said;
};

class RemoteSyncOfAnOldSync : public testing::TestWithParam<OldSyncBound> { };

TEST_P(RemoteSyncOfAnOldSync, WritesEverythingWithinItsBoundOrSaysItDidNot)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    QFile sync(bin.filePath("sync"));
    ASSERT_TRUE(sync.open(QIODevice::WriteOnly));
    sync.write(
        QByteArray("#!/bin/sh\nif [ $# -gt 0 ]; then echo \"sync: extra operand '$1'\" >&2; exit 1; fi\n")
        + GetParam().wholeSystem + "\n");
    sync.close();
    ASSERT_TRUE(sync.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The script's folder comes first so that `sync` resolves to it, while `sleep` is still found
    // in the system folders.
    environment.insert("PATH", bin.path() + ":/usr/bin:/bin");
    shell.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();

    // The 2 is the bound in seconds that the held row's message quotes; its 8 second sleep
    // outlasts it.
    shell.start("/bin/sh", { "-c", RemoteSync::command("/srv/archive", false, 2) });

    ASSERT_TRUE(shell.waitForFinished(30'000));
    EXPECT_LT(timer.elapsed(), 10'000);
    EXPECT_EQ(shell.exitCode(), GetParam().status);
    EXPECT_EQ(shell.readAllStandardError().trimmed(), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(RemoteSync, RemoteSyncOfAnOldSync,
    testing::Values(OldSyncBound { "a sync that finishes", "exit 0", 0, "" },
        OldSyncBound { "a sync that fails", "echo 'sync: error syncing: Input/output error' >&2; exit 1", 1,
            "sync: error syncing: Input/output error" },
        OldSyncBound { "a sync held by a mount that does not answer", "exec sleep 8", 1,
            "sync: the whole system did not finish writing to disk within 2 seconds, as a mount of the "
            "server "
            "does not answer" }),
    [](const auto& info) { return test::caseName(info.param.name); });

} // namespace
