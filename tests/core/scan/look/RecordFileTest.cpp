// A record lies in a folder anyone may have written to: whatever stands in its place (a pipe, a device, a
// link to a secret, a file far larger than any record), the reader ends at once with nothing, and never
// opens what is not a regular file, which for a pipe would free a writer waiting on it and for a serial
// device would reset the board on its other end.

#include "scan/look/RecordFile.h"

#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellumtide;

// Named, since the folder compiles as one unit and its other tests have cases of their own.
namespace record_file {

struct StandIn {
    const char* name;
    // Puts something at `record` in `folder`, beside `outside`, a folder of secrets.
    std::function<void(const QString& folder, const QString& outside)> place;
    // A regular file, which a reader that takes it in parts (a digest) may open whatever its size.
    bool opensInParts = false;
};

void linkTo(const QString& target, const QString& link)
{
    ASSERT_TRUE(QFile::link(target, link)) << qPrintable(link);
}

const StandIn standIns[] = {
    { "a pipe no one writes to",
        [](const QString& folder, const QString&) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/build.ninja").constData(), 0644), 0);
        } },
    { "a link to an endless device",
        [](const QString& folder, const QString&) { linkTo("/dev/zero", folder + "/build.ninja"); } },
    { "a link to a secret",
        [](const QString& folder, const QString& outside) {
            linkTo(outside + "/shadow", folder + "/build.ninja");
        } },
    { "a file far larger than a record",
        [](const QString& folder, const QString&) {
            QFile file(folder + "/build.ninja");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(qint64(8) * 1024 * 1024 * 1024));
        },
        true },
};

class RecordStandInTest : public ::testing::TestWithParam<StandIn> {
protected:
    QTemporaryDir folder;
    QTemporaryDir outside;
};

TEST_P(RecordStandInTest, ReadsNothing)
{
    QFile secret(outside.filePath("shadow"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("root:$6$salt$hash:19000:0:99999:7:::\n");
    secret.close();
    GetParam().place(folder.path(), outside.path());
    if (HasFatalFailure()) return;
    const QByteArray path = QFile::encodeName(folder.filePath("build.ninja"));

    EXPECT_FALSE(RecordFile::readWithTime(AT_FDCWD, path.constData(), 1024 * 1024));
    EXPECT_EQ(RecordFile::open(AT_FDCWD, path.constData()).has_value(), GetParam().opensInParts);
}

INSTANTIATE_TEST_SUITE_P(StandIns, RecordStandInTest, ::testing::ValuesIn(standIns),
    [](const auto& info) { return test::caseName(info.param.name); });

// Whether anyone opened the pipe at `path` while `read` ran, as the kernel tells a watcher.
bool openedWhile(const QByteArray& path, const std::function<void()>& read)
{
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watcher, 0);
    EXPECT_GE(::inotify_add_watch(watcher, path.constData(), IN_OPEN), 0);
    read();
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watcher, events, sizeof events);
    ::close(watcher);
    return got > 0;
}

TEST(RecordFileTest, NeverOpensAPipeInARecordsPlace)
{
    QTemporaryDir folder;
    const QByteArray pipe = QFile::encodeName(folder.filePath("CMakeCache.txt"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);

    EXPECT_FALSE(openedWhile(pipe, [&] { RecordFile::read(AT_FDCWD, pipe.constData(), 1024); }));
    EXPECT_FALSE(openedWhile(pipe, [&] { RecordFile::open(AT_FDCWD, pipe.constData()); }));
}

TEST(RecordFileTest, ReadsARegularFileWholeWithItsTime)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("build.ninja"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("build app: link main.o\n");
    file.close();
    struct stat about { };
    ASSERT_EQ(::stat(QFile::encodeName(file.fileName()).constData(), &about), 0);

    const std::optional<RecordFile::Contents> contents
        = RecordFile::readWithTime(AT_FDCWD, QFile::encodeName(file.fileName()).constData(), 1024);

    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->bytes, "build app: link main.o\n");
    EXPECT_EQ(contents->modified, qint64(about.st_mtim.tv_sec) * 1'000'000'000 + about.st_mtim.tv_nsec);
    EXPECT_FALSE(RecordFile::readWithTime(AT_FDCWD, QFile::encodeName(file.fileName()).constData(), 10));
}

} // namespace record_file
