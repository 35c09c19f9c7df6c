#include "scan/look/FileContent.h"

#include "base/Descriptor.h"

#include "support/TestNames.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace vellumtide;

namespace {

const QByteArray pemKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n";

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.flush());
    ASSERT_EQ(::fsync(file.handle()), 0);
}

// Asks the kernel to drop the file's pages from memory, so that its first bytes must come from the disk
// (where the file system keeps its files anywhere else than in memory).
void dropFromMemory(const QString& path)
{
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY));
    ASSERT_TRUE(fd.isOpen());
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
}

// Files of every kind, the key and the database among as many ordinary files as one folder's reads ask of
// the disk at a time and more, half of them out of memory.
TEST(FileContentTest, TellsEachFileInItsOrderWhetherMemoryOrTheDiskGivesIt)
{
    QTemporaryDir dir;
    std::vector<QByteArray> names;
    std::vector<FileContent::Kind> expected;
    const auto add = [&](const QByteArray& name, const QByteArray& bytes, FileContent::Kind kind) {
        write(dir.filePath(QString::fromUtf8(name)), bytes);
        names.push_back(name);
        expected.push_back(kind);
    };
    for (int index = 0; index < 40; ++index)
        add("plain-" + QByteArray::number(index) + ".json", QByteArray(5000 + index * 97, 'x'),
            FileContent::Kind::other);
    add("deploy_key", pemKey, FileContent::Kind::privateKey);
    add("ledger.dat", QByteArray("SQLite format 3") + '\0' + QByteArray(4096, '\1'),
        FileContent::Kind::database);
    add("tool",
        QByteArray("\x7f"
                   "ELF")
            + QByteArray(20000, '\2'),
        FileContent::Kind::executable);
    // ELF's type, in the byte order its header names: a core file is a crashed program's memory, not a
    // program.
    const auto elf = [](char order, QByteArray type) {
        return QByteArray::fromHex("7f454c4602") + order + QByteArray(10, '\0') + type
            + QByteArray(3000, '\0');
    };
    add("core", elf('\x01', QByteArray("\x04\x00", 2)), FileContent::Kind::coreDump);
    add("core.4711", elf('\x02', QByteArray("\x00\x04", 2)), FileContent::Kind::coreDump);
    add("app", elf('\x01', QByteArray("\x03\x00", 2)), FileContent::Kind::executable);
    add("empty.txt", {}, FileContent::Kind::other);
    // A page's worth exactly: the read that fills it can't tell a short file from a page not in memory.
    add("a-page.json", QByteArray(4096 - pemKey.size(), 'y') + pemKey, FileContent::Kind::privateKey);
    add("two-pages.txt", QByteArray(8192 - pemKey.size(), 'z') + pemKey, FileContent::Kind::privateKey);
    names.push_back("gone.json");
    expected.push_back(FileContent::Kind::other);

    for (size_t index = 0; index + 1 < names.size(); index += 2)
        dropFromMemory(dir.filePath(QString::fromUtf8(names[index])));
    const Descriptor folder(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(folder.isOpen());

    EXPECT_EQ(FileContent::ofEach(folder.get(), names), expected);
}

TEST(FileContentTest, APipeIsNotReadAndKeepsWhatItHolds)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("key.pipe"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const Descriptor writer(::open(fifo.constData(), O_RDWR | O_NONBLOCK));
    ASSERT_TRUE(writer.isOpen());
    ASSERT_EQ(::write(writer.get(), pemKey.constData(), size_t(pemKey.size())), pemKey.size());

    EXPECT_EQ(
        FileContent::ofEach(AT_FDCWD, { fifo }), std::vector<FileContent::Kind> { FileContent::Kind::other });

    QByteArray left(pemKey.size(), '\0');
    EXPECT_EQ(::read(writer.get(), left.data(), size_t(left.size())), pemKey.size());
    EXPECT_EQ(left, pemKey) << "the look took what another program's pipe held";
}

} // namespace

namespace {

// An ELF header of the object type `type` in the byte order `order` (1 little-endian, 2 big-endian).
QByteArray elfOf(quint8 type, char order)
{
    QByteArray header("\x7f"
                      "ELF\x02",
        5);
    header += order;
    header += QByteArray(10, '\1');
    const QByteArray typeBytes
        = order == 1 ? QByteArray(1, char(type)) + '\0' : QByteArray(1, '\0') + char(type);
    return header + typeBytes + QByteArray(200, '\0');
}

struct ElfCase {
    const char* name;
    QByteArray head;
    FileContent::Kind kind;
};

class FileContentElfTest : public testing::TestWithParam<ElfCase> { };

} // namespace

// A program that crashed leaves its memory as an ELF file too, which no build makes again.
TEST_P(FileContentElfTest, TellsACoreDumpFromAProgram)
{
    EXPECT_EQ(FileContent::ofHead(GetParam().head), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Headers, FileContentElfTest,
    testing::Values(ElfCase { "an executable", elfOf(2, 1), FileContent::Kind::executable },
        ElfCase { "a shared library", elfOf(3, 1), FileContent::Kind::executable },
        ElfCase { "a relocatable object", elfOf(1, 1), FileContent::Kind::executable },
        ElfCase { "a core dump", elfOf(4, 1), FileContent::Kind::coreDump },
        ElfCase { "a big-endian core dump", elfOf(4, 2), FileContent::Kind::coreDump },
        ElfCase { "a big-endian executable", elfOf(2, 2), FileContent::Kind::executable },
        ElfCase { "a header cut short", elfOf(4, 1).left(17), FileContent::Kind::executable }),
    [](const testing::TestParamInfo<ElfCase>& info) { return test::caseName(info.param.name); });

TEST(FileContentNames, ACoreDumpsNameIsReadWhateverItsNumber)
{
    for (const char* name : { "core", "core.4121", "vgcore.88" })
        EXPECT_TRUE(FileContent::nameLeavesOpen(QString::fromLatin1(name))) << name;
    for (const char* name : { "core.o", "libcore.so", "hardcore.mp3" })
        EXPECT_FALSE(FileContent::nameLeavesOpen(QString::fromLatin1(name))) << name;
}

namespace {

// A file is read only where its name and place can't tell what it is: a name without a suffix, a suffix
// that hides anything, a key's or a database's; text of any kind only outside a package the tool installed.
struct ReadNameCase {
    const char* name;
    const char* file;
    bool placeTells; // the file lies in a package the tool installed
    bool read;
};

class FileContentReadNameTest : public ::testing::TestWithParam<ReadNameCase> { };

TEST_P(FileContentReadNameTest, IsReadOnlyWhereItsNameAndPlaceCantTell)
{
    EXPECT_EQ(FileContent::nameLeavesOpen(QString::fromUtf8(GetParam().file), GetParam().placeTells),
        GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Names, FileContentReadNameTest,
    ::testing::Values(ReadNameCase { "a key without a suffix", "deploy_key", false, true },
        ReadNameCase { "a key without a suffix in a package", "deploy_key", true, true },
        ReadNameCase { "a program named with its version", "protoc-25.1", true, true },
        ReadNameCase { "npm's settings, which may hold a token", ".npmrc", true, true },
        ReadNameCase { "a licence", "LICENSE", false, false },
        ReadNameCase { "a licence named for its kind", "LICENSE-MIT", false, false },
        ReadNameCase { "a licence as text", "LICENSE.txt", false, false },
        ReadNameCase { "a readme", "README.md", false, false },
        ReadNameCase { "a makefile", "Makefile", false, false },
        ReadNameCase { "npm's ignore list", ".npmignore", false, false },
        ReadNameCase { "a script", "index.js", false, false },
        ReadNameCase { "type declarations", "index.d.ts", false, false },
        ReadNameCase { "a source map", "chunk-3f2a.js.map", false, false },
        ReadNameCase { "an image", "logo.png", false, false },
        ReadNameCase { "a service account in a build", "svc-account.json", false, true },
        ReadNameCase { "a JSON file in a package", "svc-account.json", true, false },
        ReadNameCase { "a kubeconfig in a build", "admin.yaml", false, true },
        ReadNameCase { "signing settings in a build", "keystore.properties", false, true },
        ReadNameCase { "a database under a vague name", "ledger.dat", true, true },
        ReadNameCase { "a database by its suffix", "store.sqlite", true, true },
        ReadNameCase { "a key by its suffix", "ca.pem", true, true },
        ReadNameCase { "a keystore", "upload.jks", true, true },
        ReadNameCase { "an image of anything", "flash.bin", true, true }),
    [](const testing::TestParamInfo<ReadNameCase>& info) { return test::caseName(info.param.name); });

} // namespace

// A program where a tool leaves programs is read for its header: under no suffix or one that programs and
// firmware images wear, never under a script's or a source's.
TEST(FileContentNames, AProgramIsReadUnderAProgramsNameOnly)
{
    for (const char* name : { "solver-known-good", "fw.elf", "a.out", "game.x86_64", "App.AppImage" })
        EXPECT_TRUE(FileContent::mayBeProgram(QString::fromLatin1(name))) << name;
    for (const char* name : { "run-all.sh", "tool.py", "main.c", "LICENSE", "index.js" })
        EXPECT_FALSE(FileContent::mayBeProgram(QString::fromLatin1(name))) << name;
}
