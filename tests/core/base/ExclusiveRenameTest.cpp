// The one exclusive rename: with the kernel's flag, and made of steps every file system knows where a drive
// lacks it (renameClaimingTheName, reached here directly on a file system that has the flag, and through an
// exFAT drive, which knows neither the flag nor hard links): a file, a folder and a link move to a free name,
// and nothing standing at a taken one is ever replaced.

#include "base/ExclusiveRename.h"

#include "support/ExfatDrive.h"
#include "support/RefusedFacility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace vellumtide;

namespace {

using Rename = int (*)(int, const char*, int, const char*);

enum class Kind { file, folder, link };
enum class Target { free, file, emptyFolder, fullFolder };

struct RenameCase {
    std::string name;
    Rename rename;
    Kind kind;
    Target target;
};

bool write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Makes the item at `path`; what reading it (its content, or what it holds) gives.
QByteArray makeItem(const QString& path, Kind kind)
{
    switch (kind) {
    case Kind::file:
        return write(path, "the item") ? read(path) : QByteArray();
    case Kind::folder:
        return QDir().mkpath(path) && write(path + "/inside", "the item's") ? read(path + "/inside")
                                                                            : QByteArray();
    case Kind::link:
        return QFile::link(QStringLiteral("elsewhere"), path) ? QFile::symLinkTarget(path).toUtf8() : "";
    }
    return {};
}

QByteArray readItem(const QString& path, Kind kind)
{
    switch (kind) {
    case Kind::file:
        return read(path);
    case Kind::folder:
        return read(path + "/inside");
    case Kind::link:
        return QFileInfo(path).isSymLink() ? QFile::symLinkTarget(path).toUtf8() : QByteArray("<missing>");
    }
    return {};
}

// Puts what takes the name at `path`; a check that it is still there, untouched.
std::function<bool()> takeName(const QString& path, Target target)
{
    switch (target) {
    case Target::free:
        return [] { return true; };
    case Target::file:
        write(path, "kept");
        return [path] { return read(path) == "kept"; };
    case Target::emptyFolder:
        QDir().mkpath(path);
        return [path] { return QFileInfo(path).isDir(); };
    case Target::fullFolder:
        QDir().mkpath(path);
        write(path + "/kept", "kept");
        return [path] { return read(path + "/kept") == "kept"; };
    }
    return {};
}

void expectRenamed(const QString& folder, const RenameCase& rename)
{
    const QString from = folder + "/item";
    const QString to = folder + "/taken";
    const QByteArray item = makeItem(from, rename.kind);
    ASSERT_FALSE(item.isEmpty());
    const std::function<bool()> untouched = takeName(to, rename.target);

    const int error = rename.rename(
        AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData());

    if (rename.target == Target::free) {
        EXPECT_EQ(error, 0);
        EXPECT_EQ(readItem(to, rename.kind), item);
        EXPECT_FALSE(QFileInfo(from).exists() || QFileInfo(from).isSymLink());
    } else {
        EXPECT_TRUE(error == EEXIST || error == ENOTEMPTY) << error;
        EXPECT_TRUE(untouched());
        EXPECT_EQ(readItem(from, rename.kind), item);
    }
    // Nothing is left beside them: no stand-in, no second name.
    EXPECT_EQ(
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
        rename.target == Target::free ? 1 : 2);
}

class ExclusiveRenameTest : public ::testing::TestWithParam<RenameCase> { };

TEST_P(ExclusiveRenameTest, MovesToAFreeNameAndNeverReplacesATakenOne)
{
    QTemporaryDir folder;
    expectRenamed(folder.path(), GetParam());
}

// exfat-fuse refuses both the kernel's flag and hard links: what every rename there falls back to.
class ExclusiveRenameOnExfatTest : public ExclusiveRenameTest { };

TEST_P(ExclusiveRenameOnExfatTest, MovesToAFreeNameAndNeverReplacesATakenOne)
{
    test::ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    expectRenamed(drive.path(), GetParam());
}

std::vector<RenameCase> renameCases(
    std::vector<std::pair<const char*, Rename>> renames, std::vector<std::pair<const char*, Kind>> kinds)
{
    const std::pair<const char*, Target> targets[]
        = { { "ToAFreeName", Target::free }, { "OverAFile", Target::file },
              { "OverAnEmptyFolder", Target::emptyFolder }, { "OverAFullFolder", Target::fullFolder } };
    std::vector<RenameCase> cases;
    for (const auto& [renameName, rename] : renames)
        for (const auto& [kindName, kind] : kinds)
            for (const auto& [targetName, target] : targets)
                cases.push_back({ std::string(renameName) + kindName + targetName, rename, kind, target });
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<RenameCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Renames, ExclusiveRenameTest,
    ::testing::ValuesIn(
        renameCases({ { "Exclusively", renameExclusively }, { "ClaimingTheName", renameClaimingTheName } },
            { { "File", Kind::file }, { "Folder", Kind::folder }, { "Link", Kind::link } })),
    caseName);

// exFAT holds no links.
INSTANTIATE_TEST_SUITE_P(Renames, ExclusiveRenameOnExfatTest,
    ::testing::ValuesIn(renameCases(
        { { "Exclusively", renameExclusively } }, { { "File", Kind::file }, { "Folder", Kind::folder } })),
    caseName);

} // namespace
