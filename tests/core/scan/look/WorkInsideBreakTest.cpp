// Items built to get a user's work past the look through what would be pre-selected: a project below a
// folder whose name has no text form, where the path that follows it reads like a place the item's tool
// keeps packages of its own; a repository deeper than the look goes; a stopped drive mounted inside the
// item.

#include "core/scan/ScanEngineTestSupport.h"

#include "trash/TrashService.h"

#include "support/GitRepoBuilder.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// Writes an empty file at `relative` below `root`, its folders made on the way; names are bytes as they
// stand.
bool writeRawFile(const QString& root, const QByteArray& relative)
{
    QByteArray path = QFile::encodeName(root);
    const QList<QByteArray> parts = relative.split('/');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += '/' + parts[i];
        if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST) return false;
    }
    path += '/' + parts.constLast();
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

struct WorkBreakCase {
    const char* name;
    const char* marker; // committed at the project's top
    const char* item;
    QList<QByteArray> inside; // relative to the item
    QString note; // empty: pre-selected
};

class WorkInItemBreakTest : public testing::TestWithParam<WorkBreakCase> {
protected:
    TempHome home;
};

} // namespace

TEST_P(WorkInItemBreakTest, HoldsTheItemBackOnlyForTheUsersOwn)
{
    GitRepoBuilder repo;
    repo.write(QString::fromLatin1(GetParam().marker), "{}\n");
    repo.write(".gitignore", QByteArray(GetParam().item) + "/\n").commit();
    for (const QByteArray& file : GetParam().inside)
        ASSERT_TRUE(writeRawFile(repo.path(), QByteArray(GetParam().item) + '/' + file)) << file.constData();

    const RecordedScan log = recordScan(repo.path());

    const std::optional<QList<CleanableItem>> items = log.itemsOf(canonical(repo.path()));
    ASSERT_TRUE(items);
    const auto item = std::find_if(items->cbegin(), items->cend(),
        [](const CleanableItem& found) { return found.name == QString::fromLatin1(GetParam().item); });
    ASSERT_NE(item, items->cend());
    EXPECT_EQ(item->confidence, GetParam().note.isEmpty() ? CleanConfidence::safe : CleanConfidence::caution);
    EXPECT_EQ(item->note, GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(Items, WorkInItemBreakTest,
    testing::Values(WorkBreakCase { "a crate below a name with no text form in Cargo's target", "Cargo.toml",
                        "target", { "debug/app", "old\xff/package/Cargo.toml" },
                        "holds a project of its own at a folder whose name is not text" },
        WorkBreakCase { "a project below a name with no text form in Next.js's output", "package.json",
            ".next", { "server/page.js", "old\xff/standalone/package.json" },
            "holds a project of its own at a folder whose name is not text" },
        WorkBreakCase { "a package named with no text form in node_modules", "package.json", "node_modules",
            { "old\xff/package.json", "old\xff/lib/node_modules/x/package.json" },
            "holds a project of its own at a folder whose name is not text" },
        WorkBreakCase { "a repository deeper than the look goes", "package.json", "node_modules",
            { QByteArray("a/").repeated(70) + ".git/HEAD" }, "too large to look through" }),
    [](const auto& info) { return test::caseName(info.param.name); });

// A stopped drive mounted inside an item: the scan that looks through the item and a removal of it end within
// a bound, the item held back and nothing of it taken, the mount named.
TEST(StoppedDriveInItemTest, TheScanAndTheRemovalFailClosedWithoutWaiting)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("Code/p"));
    home.writeFile(QStringLiteral("Code/p/package.json"), "{}\n");
    home.writeFile(QStringLiteral("Code/p/node_modules/x/index.js"), "x\n");
    const QString modules = project + QStringLiteral("/node_modules");
    StoppedFuseDrive drive(modules);
    if (!drive.stopAfterWriting(QStringLiteral("photos/a.jpg"), "jpg"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());

    std::optional<QList<CleanableItem>> items;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] {
        ScanOptions options;
        options.mountAnswerSeconds = 0.5;
        items = recordScan(home.filePath(QStringLiteral("Code")), options).itemsOf(canonical(project));
    })) << "the scan";
    ASSERT_TRUE(items);
    const auto item = std::find_if(items->cbegin(), items->cend(),
        [](const CleanableItem& found) { return found.name == QLatin1String("node_modules"); });
    ASSERT_NE(item, items->cend());
    EXPECT_EQ(item->confidence, CleanConfidence::caution);
    EXPECT_EQ(item->note,
        QStringLiteral("another disk is mounted at ") + QDir(modules).relativeFilePath(drive.path()));

    TrashOutcome outcome;
    EXPECT_TRUE(drive.finishesWhileStopped(40, [&] {
        outcome = TrashService::trash({ TrashService::itemAt(modules) }, project);
    })) << "the removal";
    EXPECT_EQ(outcome.trashed, QStringList());
    EXPECT_TRUE(QFileInfo::exists(modules + QStringLiteral("/x/index.js")));
}
