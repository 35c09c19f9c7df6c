// A record vouches only as far as what it keeps can prove: an equal time it noted for that very output, a
// digest it keeps, an install's own time over the files it installed. A name alone makes a file the tool's
// by its place, and the file is still asked every kind of the owner's.
#include "scan/look/FileContent.h"
#include "scan/look/ItemLook.h"
#include "scan/look/ToolRecords.h"

#include "support/FixtureTree.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vellumtide;
using testsupport::makeTree;

// Named, since the folder compiles as one unit and its other tests have helpers of their own.
namespace written_as_look {

constexpr qint64 second = 1'000'000'000;
constexpr qint64 day = 86'400 * second;

qint64 modifiedOf(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return qint64(info.st_mtim.tv_sec) * second + info.st_mtim.tv_nsec;
}

void setModified(const QString& path, qint64 time)
{
    const timespec times[2] = { { 0, UTIME_OMIT }, { time_t(time / second), long(time % second) } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file given bytes of the same size, its time then put back, as `cp -p` or an editor that keeps times
// leaves it.
void editKeepingTime(const QString& path, const QByteArray& bytes)
{
    const qint64 before = modifiedOf(path);
    write(path, bytes);
    setModified(path, before);
}

void touchLater(const QString& path)
{
    setModified(path, modifiedOf(path) + 60 * second);
}

const QByteArray sqlite = QByteArray("SQLite format 3\0", 16) + QByteArray(512, '\0');

// What a record keeps of a file, taken from the file as its tool left it.
enum class Keeps {
    time, // the time the tool noted for that very output (Ninja's log)
    digest, // its digest and size (a wheel's RECORD)
    listTime, // a build list's own time, a day after the file (a clock ahead, a list rewritten later)
    installTime, // a package install's record's time
    installDigest, // an install's digest, size and a time before the file's change time
    name, // nothing but its name (Make's lists)
    leftOver, // an output a log names that no current rule makes
};

struct Recorded {
    const char* below;
    Keeps keeps;
};

struct WrittenAsCase {
    const char* name;
    QHash<QString, QByteArray> files; // below the build folder
    QList<Recorded> records;
    // What befell the build since its tool wrote it; nothing for none.
    std::function<void(const QString& build)> since;
    QString note; // empty for a build that may be pre-selected
};

// Beside every case's files, an object file the log timed that is still at its time.
const char* const object = "CMakeFiles/app.dir/main.c.o";

ToolRecords recordsOf(const QString& build, const QList<Recorded>& recorded)
{
    ToolRecords records;
    ToolRecords install;
    records.addFile(object, WrittenAs { .modified = modifiedOf(build + '/' + object) });
    for (const Recorded& file : recorded) {
        const QString path = build + '/' + file.below;
        QFile read(path);
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        const QByteArray bytes = read.readAll();
        const QByteArray digest = FileContent::sha256(AT_FDCWD, QFile::encodeName(path));
        const qint64 time = modifiedOf(path);
        switch (file.keeps) {
        case Keeps::time:
            records.addFile(file.below, { .modified = time });
            break;
        case Keeps::digest:
            records.addFile(file.below, { .size = bytes.size(), .sha256 = digest });
            break;
        case Keeps::listTime:
            records.addFile(file.below, { .notAfter = time + day });
            break;
        case Keeps::installTime:
            install.addFile(file.below, { .notAfter = time });
            break;
        case Keeps::installDigest:
            install.addFile(file.below, { .notAfter = time - 1, .size = bytes.size(), .sha256 = digest });
            break;
        case Keeps::name:
            records.addFile(file.below);
            break;
        case Keeps::leftOver:
            records.addLeftOver(file.below);
            break;
        }
    }
    records.addInstall(install);
    return records;
}

class WrittenAsLookTest : public ::testing::TestWithParam<WrittenAsCase> { };

TEST_P(WrittenAsLookTest, VouchesOnlyAsFarAsTheRecordProvesAndSaysWhy)
{
    QTemporaryDir dir;
    const WrittenAsCase& c = GetParam();
    const QString build = dir.path() + "/build";
    makeTree(dir.path(), { "CMakeLists.txt", "build/CMakeCache.txt", QString("build/") + object });
    for (auto file = c.files.cbegin(); file != c.files.cend(); ++file) {
        makeTree(build, { file.key() });
        write(build + '/' + file.key(), *file);
    }
    const ToolRecords records = recordsOf(build, c.records);
    if (c.since) c.since(build);

    const std::optional<ItemLook::Finding> found = ItemLook::lookByRecords(build, records);

    EXPECT_EQ(found ? found->words : QString(), c.note);
}

const QByteArray plain = "plain output\n";
const QByteArray password = "{\"password\": \"hunter2\"}\n";

INSTANTIATE_TEST_SUITE_P(Records, WrittenAsLookTest,
    ::testing::Values(WrittenAsCase { "an output at the time the log noted", { { "notes.txt", plain } },
                          { { "notes.txt", Keeps::time } }, {}, {} },
        WrittenAsCase { "an output at another time than the log noted", { { "notes.txt", plain } },
            { { "notes.txt", Keeps::time } }, [](const QString& build) { touchLater(build + "/notes.txt"); },
            "holds notes.txt, changed since CMake wrote it" },
        WrittenAsCase { "a database restored with its older time", { { "app.db", sqlite } },
            { { "app.db", Keeps::time } },
            [](const QString& build) {
                const QString db = build + "/app.db";
                const qint64 seeded = modifiedOf(db);
                write(db, sqlite + "readings");
                setModified(db, seeded - 3600 * second);
            },
            "holds app.db, a database" },
        WrittenAsCase { "an output touched with its digest kept", { { "notes.txt", plain } },
            { { "notes.txt", Keeps::digest } },
            [](const QString& build) { touchLater(build + "/notes.txt"); }, {} },
        WrittenAsCase { "an output edited with its time put back where its digest is kept",
            { { "notes.txt", plain } }, { { "notes.txt", Keeps::digest } },
            [](const QString& build) { editKeepingTime(build + "/notes.txt", "PLAIN output\n"); },
            "holds notes.txt, changed since CMake wrote it" },
        WrittenAsCase { "a package file edited with its time put back", { { "site/table.txt", plain } },
            { { "site/table.txt", Keeps::installDigest } },
            [](const QString& build) { editKeepingTime(build + "/site/table.txt", "PLAIN output\n"); },
            "holds site/table.txt, changed since CMake wrote it" },
        WrittenAsCase { "a package file as installed", { { "site/table.txt", plain } },
            { { "site/table.txt", Keeps::installDigest } }, {}, {} },
        WrittenAsCase { "readings older than a build list", { { "readings.csv", "t,v\n1,2\n" } },
            { { "readings.csv", Keeps::listTime } }, {}, "holds readings.csv, a data set" },
        WrittenAsCase { "a password older than a build list", { { "config.json", password } },
            { { "config.json", Keeps::listTime } }, {}, "holds config.json, a password or secret" },
        WrittenAsCase { "a package's data older than its install's record", { { "readings.csv", "t,v\n" } },
            { { "readings.csv", Keeps::installTime } }, {}, {} },
        WrittenAsCase { "a package's file newer than its install's record", { { "notes.txt", plain } },
            { { "notes.txt", Keeps::installTime } },
            [](const QString& build) { touchLater(build + "/notes.txt"); },
            "holds notes.txt, changed since CMake wrote it" },
        WrittenAsCase { "a password in a file a list names", { { "config.json", password } },
            { { "config.json", Keeps::name } }, {}, "holds config.json, a password or secret" },
        WrittenAsCase { "a token in settings a list names", { { "settings.ini", "api_token=abc123\n" } },
            { { "settings.ini", Keeps::name } }, {}, "holds settings.ini, a password or secret" },
        WrittenAsCase { "a database of any name a list names", { { "readings", sqlite } },
            { { "readings", Keeps::name } }, {}, "holds readings, a database" },
        WrittenAsCase { "a program a list names",
            { { "zephyr/zephyr.elf",
                "\x7f"
                "ELF\x02\x01" } },
            { { "zephyr/zephyr.elf", Keeps::name } }, {}, {} },
        WrittenAsCase { "plain output and a chart a list names",
            { { "out.bin", plain }, { "plot.png", "\x89PNG" } },
            { { "out.bin", Keeps::name }, { "plot.png", Keeps::name } }, {}, {} },
        WrittenAsCase { "an output no current rule makes", { { "old_tool", plain } },
            { { "old_tool", Keeps::leftOver } }, {},
            "holds old_tool, left by an earlier build; no rule makes it now" },
        WrittenAsCase { "a build copied without its times", { { "notes.txt", plain } },
            { { "notes.txt", Keeps::time } },
            [](const QString& build) {
                touchLater(build + "/notes.txt");
                touchLater(build + '/' + object);
            },
            "was copied without the times its build recorded" },
        WrittenAsCase { "the owner's calibration before a changed image of the build",
            { { "bootloader/bootloader.bin", plain }, { "calibration.json", "{\"x\": 0.12}\n" } },
            { { "bootloader/bootloader.bin", Keeps::time } },
            [](const QString& build) { touchLater(build + "/bootloader/bootloader.bin"); },
            "holds calibration.json, which CMake does not write there" },
        WrittenAsCase { "a data set stored as chunks, named as one",
            { { "bootloader/bootloader.bin", plain }, { "scan.zarr/.zarray", "{}" },
                { "scan.zarr/0.0", "chunk" } },
            { { "bootloader/bootloader.bin", Keeps::time } },
            [](const QString& build) { touchLater(build + "/bootloader/bootloader.bin"); },
            "holds scan.zarr, a data set" }),
    [](const auto& info) { return test::caseName(info.param.name); });

// pip's RECORD keeps each file's digest: the digest decides, whatever the file's time says.
class PipRecordLookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = new QTemporaryDir;
        const QString python = QStandardPaths::findExecutable("python3");
        if (python.isEmpty()) return;
        const QString root = s_home->path();
        makeTree(root, { "project/" });
        write(root + "/project/requirements.txt", "tinyone==1.0\n");
        // A wheel made here, as PyPI can't be reached: its RECORD names its files with their digests.
        const QString wheel = root + "/tinyone-1.0-py3-none-any.whl";
        const char* const makeWheel = R"(import base64, hashlib, sys, zipfile
files = {"tinyone/__init__.py": b"X = 1\n", "tinyone/table.txt": b"abc\n",
    "tinyone-1.0.dist-info/METADATA": b"Metadata-Version: 2.1\nName: tinyone\nVersion: 1.0\n",
    "tinyone-1.0.dist-info/WHEEL": b"Wheel-Version: 1.0\nRoot-Is-Purelib: true\nTag: py3-none-any\n"}
record = "".join("%s,sha256=%s,%d\n" % (name, base64.urlsafe_b64encode(hashlib.sha256(data).digest())
    .rstrip(b"=").decode(), len(data)) for name, data in files.items())
with zipfile.ZipFile(sys.argv[1], "w") as out:
    for name, data in files.items(): out.writestr(name, data)
    out.writestr("tinyone-1.0.dist-info/RECORD", record + "tinyone-1.0.dist-info/RECORD,,\n")
)";
        const QString venv = root + "/project/.venv";
        for (const QStringList& run :
            { QStringList { "-c", makeWheel, wheel }, QStringList { "-m", "venv", "--without-pip", venv },
                QStringList { "-m", "pip", "--python", venv + "/bin/python", "install", "--no-index",
                    "--no-deps", "--no-compile", "-q", wheel } }) {
            QProcess process;
            process.start(python, run);
            if (!process.waitForFinished(120'000) || process.exitCode() != 0) return;
        }
        s_table = QDir(venv + "/lib").entryList({ "python3*" }).value(0) + "/site-packages/tinyone/table.txt";
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }

    void SetUp() override
    {
        if (s_table.endsWith("/site-packages/tinyone/table.txt") && QFile::exists(venv() + "/lib/" + s_table))
            return;
        GTEST_SKIP() << "pip could not install a local wheel here";
    }

    // A copy of the project, as `cp -a` makes it: times kept, change times new.
    QString copyOfProject()
    {
        const QString copy = m_copies.path() + "/project";
        QProcess cp;
        cp.start("cp", { "-a", s_home->path() + "/project", copy });
        EXPECT_TRUE(cp.waitForFinished(60'000) && cp.exitCode() == 0);
        return copy;
    }

    static QString venv() { return s_home->path() + "/project/.venv"; }

    static inline QTemporaryDir* s_home = nullptr;
    // The package's data file below the environment.
    static inline QString s_table;
    QTemporaryDir m_copies;
};

TEST_F(PipRecordLookTest, AnEnvironmentAsPipLeftItIsOffered)
{
    EXPECT_EQ(ItemLook::whyHeldBack(venv()), std::nullopt);
}

TEST_F(PipRecordLookTest, AFileTouchedButNotChangedIsStillPips)
{
    const QString copy = copyOfProject();
    touchLater(copy + "/.venv/lib/" + s_table);

    EXPECT_EQ(ItemLook::whyHeldBack(copy + "/.venv"), std::nullopt);
}

TEST_F(PipRecordLookTest, AFileEditedToTheSameSizeWithItsTimePutBackIsTheOwners)
{
    const QString copy = copyOfProject();
    editKeepingTime(copy + "/.venv/lib/" + s_table, "xyz\n");

    EXPECT_EQ(ItemLook::whyHeldBack(copy + "/.venv").value_or(QString()),
        "holds lib/" + s_table + ", changed since pip wrote it");
}

} // namespace written_as_look
