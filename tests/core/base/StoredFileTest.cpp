/*
 * Exercises StoredFile::write by making single steps of a save fail and checking the message, the
 * file's contents and what else lies in its folder. Failures come from replaced entries in a
 * SystemCalls table, or from a specially mounted drive or full disk where the real calls fail. Up
 * to the rename, a failure must leave the old file as it was and nothing beside it; after the
 * rename the new file stays. Further cases cover short writes, missing folders, links, file modes
 * and which folder gets synced.
 */
#include "base/StoredFile.h"
#include "support/FailingDrive.h"
#include "support/FullDisk.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace vellumtide;
using vellumtide::test::FullDisk;

namespace {

// This phrase is passed to each write and reappears inside the error messages.
const QString what = QStringLiteral("the archive list");
const QString noSpace = QStringLiteral("Not enough space to save the archive list. Nothing was changed.");
const QByteArray oldContents = QByteArrayLiteral("[ \"three records that must survive\" ]\n");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The marker keeps an unreadable or missing file from passing for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writePlain(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE returns from the function it stands in, so the helper must return void, and a
    // failure here does not stop the calling test by itself.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
}

QStringList entries(const QString& folder)
{
    // Hidden and system entries are listed too, so a leftover temporary file cannot go unnoticed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The reply a caller sees, or nothing when the write went through.
std::optional<QString> attempt(
    const QString& path, const QByteArray& contents, const StoredFile::SystemCalls& calls)
{
    try {
        StoredFile::write(path, contents, what, calls);
    } catch (const StoredFile::WriteError& error) {
        return error.message();
    }
    return std::nullopt;
}

// A disk with room for `room` more bytes: a write gets what fits, the next one ENOSPC.
StoredFile::SystemCalls roomFor(qsizetype room)
{
    StoredFile::SystemCalls calls = StoredFile::SystemCalls::system();
    // The real write is copied into the lambda before the entry is replaced. The running total
    // lives in the lambda as well, so successive writes share the same room.
    calls.write
        = [room, written = qsizetype(0), real = calls.write](int fd, const char* data, size_t size) mutable {
              // With room for 428, a request for 857 bytes writes 428 and the next call finds
              // nothing left. A request for zero bytes is refused as well.
              const size_t fits = std::min(size, static_cast<size_t>(room - written));
              if (fits == 0) {
                  errno = ENOSPC;
                  return ssize_t(-1);
              }
              const ssize_t count = real(fd, data, fits);
              // Only bytes the kernel accepted use up room; an error or a short write counts for
              // no more than it wrote.
              if (count > 0) written += count;
              return count;
          };
    return calls;
}

struct FailedStep {
    const char* name;
    // A factory instead of a finished table, so that each save starts with its own count of the
    // room left.
    std::function<StoredFile::SystemCalls()> calls;
    QString message;
};

// Starts from the working system calls and lets the given function replace one of them, so the
// remaining steps of the save are real.
StoredFile::SystemCalls withFailing(std::function<void(StoredFile::SystemCalls&, int)> replace, int code)
{
    StoredFile::SystemCalls calls = StoredFile::SystemCalls::system();
    replace(calls, code);
    return calls;
}

// Fails the way a system call does: the reason in errno and -1 as the result.
int refuse(int code)
{
    errno = code;
    return -1;
}

std::vector<FailedStep> failedSteps()
{
    const QByteArray newContents(857, 'n');
    const QString denied
        = QStringLiteral("Could not save the archive list (Permission denied). Nothing was changed.");
    const auto openat = [](StoredFile::SystemCalls& calls, int code) {
        calls.openat = [code](int, const char*, int, mode_t) { return refuse(code); };
    };
    const auto fsync = [](StoredFile::SystemCalls& calls, int code) {
        calls.fsync = [code](int) { return refuse(code); };
    };
    // The descriptor is closed for real, as the kernel does even when close reports an error.
    const auto close = [](StoredFile::SystemCalls& calls, int code) {
        calls.close = [code](int fd) { return ::close(fd) == 0 ? refuse(code) : -1; };
    };
    const auto rename = [](StoredFile::SystemCalls& calls, int code) {
        calls.rename = [code](int, const char*, const char*) { return refuse(code); };
    };
    // The save under test is 857 bytes long, so 428 is about half and 856 falls one byte short.
    // Running out of space and reaching a quota share one message, while a refusal names the
    // system's reason.
    return {
        { "no room at all", [] { return roomFor(0); }, noSpace },
        { "room for one byte", [] { return roomFor(1); }, noSpace },
        { "room for half", [] { return roomFor(428); }, noSpace },
        { "room for all but one byte", [] { return roomFor(856); }, noSpace },
        { "folder refuses a new file", [=] { return withFailing(openat, EACCES); }, denied },
        { "quota reached when the file is synced", [=] { return withFailing(fsync, EDQUOT); }, noSpace },
        { "space runs out when the file is closed", [=] { return withFailing(close, ENOSPC); }, noSpace },
        { "rename refused", [=] { return withFailing(rename, EACCES); }, denied },
    };
}

class FailedSaveTest : public testing::TestWithParam<FailedStep> {
protected:
    QTemporaryDir dir;
};

} // namespace

TEST_P(FailedSaveTest, LeavesTheOldFileByteIdenticalAndNothingBesideIt)
{
    const QString path = dir.filePath("archive-catalog.json");
    writePlain(path, oldContents);

    // The target already exists, so this save would replace it. The same bytes and the same folder
    // are used for each step; only the failing call changes.
    EXPECT_EQ(attempt(path, QByteArray(857, 'n'), GetParam().calls()), GetParam().message);

    EXPECT_EQ(readAll(path), oldContents);
    // The file is the only entry, so the temporary one has been removed even though the save broke
    // off.
    EXPECT_EQ(entries(dir.path()), QStringList { "archive-catalog.json" });
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedSaveTest, testing::ValuesIn(failedSteps()),
    [](const auto& info) { return test::caseName(info.param.name); });

// The same steps failed by a real drive (EIO from the kernel), where no seam stands in for a call: each
// write of the file, its close, its sync, its rename and the old file's mode given to the new one.
struct FailingDriveStep {
    const char* name;
    QStringList calls; // as FailingDrive::failOn takes them
};

class FailingDriveSaveTest : public testing::TestWithParam<FailingDriveStep> { };

TEST_P(FailingDriveSaveTest, LeavesTheOldFileByteIdenticalAndSavesOnceTheDriveHeals)
{
    test::FailingDrive drive;
    // The rest needs the mounted drive, so without it the reason is handed to the skip macro.
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    const QString path = drive.path() + "/support/archive-catalog.json";
    // Saved while the drive still works: there must be an old file to protect, and its mode is
    // what the chmod step hands on.
    StoredFile::write(path, oldContents, what);
    drive.failOn(GetParam().calls);

    EXPECT_EQ(attempt(path, QByteArray(857, 'n'), StoredFile::SystemCalls::system()),
        "Could not save the archive list (Input/output error). Nothing was changed.");

    EXPECT_EQ(readAll(path), oldContents);
    EXPECT_EQ(entries(drive.path() + "/support"), QStringList { "archive-catalog.json" });
    // The same save must then succeed, which shows that the failed one left nothing behind that
    // stands in its way.
    drive.heal();
    StoredFile::write(path, QByteArray(857, 'n'), what);
    EXPECT_EQ(readAll(path), QByteArray(857, 'n'));
}

// The failing close is requested as "flush"; the other steps go by the call's name or, for making
// the file, "create".
INSTANTIATE_TEST_SUITE_P(EachCall, FailingDriveSaveTest,
    testing::Values(FailingDriveStep { "the new file cannot be made", { "create:.saving" } },
        FailingDriveStep { "its write fails", { "write:.saving" } },
        FailingDriveStep { "its close fails", { "flush:.saving" } },
        FailingDriveStep { "its sync fails", { "fsync:.saving" } },
        FailingDriveStep { "the old mode cannot be given", { "chmod:.saving" } },
        FailingDriveStep { "its rename fails", { "rename:.saving" } }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(StoredFileTest, OnAFullDiskThrowsInWordsAndKeepsTheOldFile)
{
    FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    const QString path = disk.filePath("support/archive-catalog.json");
    StoredFile::write(path, oldContents, what);
    // The disk is filled only after the old file is stored, since that save needs room itself.
    ASSERT_TRUE(disk.fill());

    try {
        StoredFile::write(path, QByteArray(857, 'n'), what);
        FAIL() << "a save on a full disk reported success";
    } catch (const StoredFile::WriteError& error) {
        // The error carries both the words for the user and the errno value, so a caller can tell
        // the cause without reading the text.
        EXPECT_EQ(error.message(), noSpace);
        EXPECT_EQ(error.code(), ENOSPC);
    }

    EXPECT_EQ(readAll(path), oldContents);
    EXPECT_EQ(entries(disk.filePath("support")), QStringList { "archive-catalog.json" });
    // Once space is free again, the same save goes through.
    disk.release();
    StoredFile::write(path, QByteArray(857, 'n'), what);
    EXPECT_EQ(readAll(path), QByteArray(857, 'n'));
}

TEST(StoredFileTest, WritesThroughShortWritesIntoMissingFolders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a/b/list.json");
    StoredFile::SystemCalls calls = StoredFile::SystemCalls::system();
    // At most seven bytes go out per call, so 1,000 bytes take 143 calls: 142 full ones make 994
    // and the last writes 6. The writer must continue after each part instead of taking a short
    // count for an error.
    calls.write = [real = calls.write](int fd, const char* data, size_t size) {
        return real(fd, data, std::min<size_t>(size, 7));
    };
    const QByteArray contents(1000, 'c');

    StoredFile::write(path, contents, what, calls);

    EXPECT_EQ(readAll(path), contents);
    EXPECT_EQ(entries(dir.filePath("a/b")), QStringList { "list.json" });
}

TEST(StoredFileTest, KeepsTheOldFilesModeAndALinkToIt)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("dotfiles/config.json");
    const QString link = dir.filePath("config.json");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("dotfiles")));
    writePlain(real, oldContents);
    // A mode tighter than a new file usually gets, so a replacement that did not take it over
    // would show.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(real, link));

    // Written through the link, the new contents must end up in the link's target. Renaming over
    // the link's own path would turn it into a plain file and leave the target old.
    StoredFile::write(link, "new", what);

    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(readAll(real), "new");
    // The word struct is needed because a function of the same name hides the type.
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also holds and keeps the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// The rename is done when the folder's sync fails: the new file stays in place, nothing else is left
// beside it, and the words say that the save is not confirmed rather than that nothing changed.
TEST(StoredFileTest, AFolderSyncThatFailsLeavesTheNewFileInPlaceUnconfirmed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("archive-catalog.json");
    writePlain(path, oldContents);
    StoredFile::SystemCalls calls = StoredFile::SystemCalls::system();
    calls.fsync = [real = calls.fsync](int fd) {
        struct stat info { };
        // The file and its folder are synced through the same entry, so the descriptor's type
        // decides: the file's sync succeeds, the save gets past the rename, and only the folder's
        // sync fails.
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) return refuse(EIO);
        return real(fd);
    };

    EXPECT_EQ(attempt(path, "new", calls),
        "Could not confirm that the archive list was saved (Input/output error).");

    EXPECT_EQ(readAll(path), "new");
    EXPECT_EQ(entries(dir.path()), QStringList { "archive-catalog.json" });
}

// A folder swapped in between the rename and the folder's sync must not get the sync: the entry that
// must reach the disk is the one renamed in the folder opened for the write.
TEST(StoredFileTest, TheFolderSyncedIsTheOneTheFileWasRenamedIn)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("support");
    const QString path = folder + "/archive-catalog.json";
    ASSERT_TRUE(QDir().mkpath(folder));
    writePlain(path, oldContents);
    struct stat renamedIn { };
    // The inode number identifies the folder even after it is moved, so it is taken now, while the
    // path still leads there.
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &renamedIn), 0);
    std::optional<ino_t> synced;
    StoredFile::SystemCalls calls = StoredFile::SystemCalls::system();
    // The swap comes after the real rename: the folder with the new file moves away and an empty
    // one takes its path. Opening the path again would reach the wrong folder.
    calls.rename = [&, real = calls.rename](int at, const char* from, const char* to) {
        const int result = real(at, from, to);
        QDir().rename(folder, dir.filePath("moved away"));
        QDir().mkpath(folder);
        return result;
    };
    // Notes the inode of a folder that is synced and still performs the sync; file descriptors
    // pass through unrecorded.
    calls.fsync = [&, real = calls.fsync](int fd) {
        struct stat info { };
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) synced = info.st_ino;
        return real(fd);
    };

    EXPECT_EQ(attempt(path, "new", calls), std::nullopt);

    // An optional without a value equals no number, so a save that never synced a folder fails
    // here too.
    EXPECT_EQ(synced, renamedIn.st_ino);
    EXPECT_EQ(readAll(dir.filePath("moved away/archive-catalog.json")), "new");
}
