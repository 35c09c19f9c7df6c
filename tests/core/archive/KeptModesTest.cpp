#include "archive/KeptModes.h"
#include "base/Error.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// A file holding its own name.
void makeKeptItem(const QByteArray& path, mode_t mode)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << path.toStdString();
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
    ::close(fd);
    ASSERT_EQ(::chmod(path.constData(), mode), 0);
}

// Names a list must carry unchanged: a newline, quotes, a backslash, bytes that are not text, and the
// words of the list's own closing line. As a drive without modes or links leaves a copy: every item
// 0777 and no links.
void makeHostileTree(const QString& folder, bool asOnTheDrive)
{
    const QByteArray root = QFile::encodeName(folder);
    ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(root + "/sub\nfolder", 0700), 0);
    const std::pair<QByteArray, mode_t> files[]
        = { { "/new\nline", 0600 }, { "/it's \"quoted\"", 0640 }, { "/back\\slash", 0755 },
              { "/\xff\xfe", 0604 }, { "/end 3 abc", 0644 }, { "/sub\nfolder/key", 0600 } };
    for (const auto& [name, mode] : files)
        makeKeptItem(root + name, asOnTheDrive ? 0777 : mode);
    if (asOnTheDrive) {
        ASSERT_EQ(::chmod(root + "/sub\nfolder", 0777), 0);
        ASSERT_EQ(::chmod(root, 0777), 0);
        return;
    }
    ASSERT_EQ(::symlink("../new\nline", root + "/sub\nfolder/link\n"), 0);
    ASSERT_EQ(::symlink("/etc/hostname", root + "/absolute"), 0);
}

// The bytes of `text`, NULs included.
template <size_t N> QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// The header, `body` and a closing line that fits it, as a list that was written whole.
QByteArray sealedList(const QByteArray& body, const QByteArray& header = "mossgate-dadov kept-modes 1\n")
{
    const QByteArray bytes = header + body;
    return bytes + "end " + QByteArray::number(body.count('\0') / 3) + ' '
        + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '\n';
}

} // namespace

TEST(KeptModesTest, CarriesHostileNamesAndPutsBackEveryPermissionAndLink)
{
    QTemporaryDir dir;
    const QString original = dir.filePath("original");
    const QString copy = dir.filePath("copy");
    makeHostileTree(original, false);
    makeHostileTree(copy, true);

    const KeptModes list = KeptModes::ofTree(original);
    EXPECT_EQ(list.links(), 2);
    EXPECT_EQ(KeptModes::decode(list.encode()), list);
    list.putBack(copy, DestinationDrive {});

    EXPECT_EQ(withoutTimes(snapshotTree(copy)), withoutTimes(snapshotTree(original)));
}

TEST(KeptModesTest, NeverFollowsALinkInTheCopyToAnItemOutsideIt)
{
    QTemporaryDir dir;
    const QByteArray outside = QFile::encodeName(dir.filePath("outside"));
    const QByteArray copy = QFile::encodeName(dir.filePath("copy"));
    ASSERT_EQ(::mkdir(outside.constData(), 0755), 0);
    makeKeptItem(outside + "/key", 0644);
    ASSERT_EQ(::mkdir(copy.constData(), 0700), 0);
    ASSERT_EQ(::symlink(outside.constData(), copy + "/secrets"), 0);
    const KeptModes list
        = KeptModes::decode(sealedList(raw("d 700\0\0\0d 700\0secrets\0\0f 600\0secrets/key\0\0")));

    EXPECT_THROW(list.putBack(QFile::decodeName(copy), DestinationDrive {}), Error);

    struct stat info { };
    ASSERT_EQ(::stat(outside + "/key", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// A list that does not hold what was written, or whose entries could reach outside the folder, is refused
// whole.
struct DamagedListCase {
    const char* name;
    QByteArray bytes;
};

class DamagedListTest : public testing::TestWithParam<DamagedListCase> { };

TEST_P(DamagedListTest, IsRefusedInWords)
{
    try {
        KeptModes::decode(GetParam().bytes);
        ADD_FAILURE() << "decoded";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith("the list of permissions and links is damaged: ")) << e.what();
    }
}

namespace {
const QByteArray kKeptRoot("d 755\0\0\0", 8);
QByteArray keptFlipped()
{
    QByteArray bytes = sealedList(kKeptRoot + raw("f 600\0.env\0\0"));
    bytes[bytes.indexOf("600") + 1] = '6';
    return bytes;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Rows, DamagedListTest,
    testing::Values(
        DamagedListCase { "another header", sealedList(kKeptRoot, "mossgate-dadov kept-modes 2\n") },
        DamagedListCase { "a changed byte", keptFlipped() },
        DamagedListCase { "no closing line", sealedList(kKeptRoot).chopped(10) },
        DamagedListCase { "a path that climbs out", sealedList(kKeptRoot + raw("f 600\0../x\0\0")) },
        DamagedListCase { "an absolute path", sealedList(kKeptRoot + raw("f 600\0/etc/x\0\0")) },
        DamagedListCase { "an empty part", sealedList(kKeptRoot + raw("d 700\0a\0\0f 600\0a//x\0\0")) },
        DamagedListCase { "a dot part", sealedList(kKeptRoot + raw("f 600\0./x\0\0")) },
        DamagedListCase {
            "an item below a link", sealedList(kKeptRoot + raw("l 0\0a\0/etc\0f 600\0a/passwd\0\0")) },
        DamagedListCase { "an item twice", sealedList(kKeptRoot + raw("f 600\0x\0\0f 644\0x\0\0")) },
        DamagedListCase { "no folder", sealedList(raw("f 600\0x\0\0")) },
        DamagedListCase { "a link without its text", sealedList(kKeptRoot + raw("l 0\0x\0\0")) },
        DamagedListCase {
            "a mode beyond the permission bits", sealedList(kKeptRoot + raw("f 170000\0x\0\0")) }),
    [](const auto& info) { return caseName(info.param.name); });

namespace {

// What a restore may know of the list it reads: its size, only its items, or nothing at all.
struct HugeListCase {
    const char* name;
    std::optional<KeptBeside::List> bound;
};

class HugeListTest : public testing::TestWithParam<HugeListCase> { };

} // namespace

// A file of 2 GB (sparse, so cheap) under the list's name is larger than any list the record can
// name, and is refused by its size, never read into memory.
TEST_P(HugeListTest, IsRefusedByItsSizeBeforeItIsRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString list = folder.filePath("copy.kept-modes");
    ASSERT_TRUE(QFile(list).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::resize(list, 2LL * 1024 * 1024 * 1024));

    try {
        KeptModes::read(list, GetParam().bound);
        FAIL() << "a 2 GB file was taken for a list";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
            "Cannot read the list of permissions and links at " + list
                + ": it is larger than the list the archive wrote, so not the list");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HugeListTest,
    testing::Values(
        HugeListCase { "its size recorded", KeptBeside::List { QByteArray(64, '0'), 20, 3, 1500 } },
        HugeListCase { "only its items recorded", KeptBeside::List { QByteArray(64, '0'), 20, 3 } },
        HugeListCase { "nothing recorded", std::nullopt }),
    [](const auto& info) { return caseName(info.param.name); });
