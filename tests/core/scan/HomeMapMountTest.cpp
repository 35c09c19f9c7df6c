// A user folder or the home bind-mounted where a remover reaches (inside a cache, in a project's build
// folder): no path or link tells it is theirs, only the folder's identity does.

#include "scan/HomeMap.h"

#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

struct MountCase {
    const char* name;
    const char* source; // relative to the home; empty for the home itself
    const char* point; // relative to the home
    HomeMap::Kind kind; // of the mount point
    const char* inside; // a path in the mount, relative to the home
    HomeMap::Kind insideKind;
    const char* holder; // a folder a remover would take whole, relative to the home
    const char* holderRefusal;
};

class HomeMapMountTest : public testing::TestWithParam<MountCase> {
protected:
    void TearDown() override
    {
        if (!m_mounted.isEmpty()) ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    }

    // Mounts `source` at `point`; why the system refused it otherwise.
    std::optional<std::string> bind(const QString& source, const QString& point)
    {
        if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(point).constData(), nullptr,
                MS_BIND, nullptr)
            != 0)
            return std::string("a bind mount is refused here: ") + std::strerror(errno);
        m_mounted = point;
        return std::nullopt;
    }

    TempHome home;

private:
    QString m_mounted;
};

TEST_P(HomeMapMountTest, KnowsTheMountedFolderByItsIdentity)
{
    const MountCase& row = GetParam();
    ASSERT_TRUE(home.isValid());
    home.writeFile(QStringLiteral("Documents/thesis.tex"), "\\documentclass{article}\n");
    home.writeFile(QStringLiteral("Code/app/package.json"), "{}\n");
    home.writeFile(QStringLiteral("Code/app/build/out.o"), "o");
    home.writeFile(QStringLiteral(".cache/pip/http/a"), "a");
    home.makeDir(QLatin1String(row.point));
    const QString source = home.filePath(QLatin1String(row.source));
    if (const std::optional<std::string> refused = bind(source, home.filePath(QLatin1String(row.point)))) {
        if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << *refused;
        GTEST_SKIP() << *refused;
    }

    const HomeMap map
        = HomeMap::of(home.path(), QProcessEnvironment::systemEnvironment(), { home.filePath("Code") });

    EXPECT_EQ(map.whose(home.filePath(QLatin1String(row.point))).kind, row.kind);
    EXPECT_EQ(map.whose(home.filePath(QLatin1String(row.inside))).kind, row.insideKind);
    EXPECT_EQ(map.takenBy(home.filePath(QLatin1String(row.holder))), QString::fromUtf8(row.holderRefusal));
}

const MountCase mountCases[] = {
    { "documents mounted inside the programs cache", "Documents", ".cache/pip/docs",
        HomeMap::Kind::userFolder, ".cache/pip/docs/thesis.tex", HomeMap::Kind::userFolder, ".cache/pip",
        "it holds your Documents folder" },
    { "documents mounted in a projects build folder", "Documents", "Code/app/build/docs",
        HomeMap::Kind::userFolder, "Code/app/build/docs/thesis.tex", HomeMap::Kind::userFolder,
        "Code/app/build", "it holds your Documents folder" },
    { "the home mounted inside the programs cache", "", ".cache/pip/h", HomeMap::Kind::home,
        ".cache/pip/h/Documents/thesis.tex", HomeMap::Kind::userFolder, ".cache/pip",
        "it holds your home folder" },
};

INSTANTIATE_TEST_SUITE_P(EveryMount, HomeMapMountTest, testing::ValuesIn(mountCases),
    [](const auto& info) { return caseName(info.param.name); });

} // namespace
