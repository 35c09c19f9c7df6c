// Every page that removes reaches the Trash through one door, which asks who works inside each item: a
// program working deep in a folder, or holding a file deep inside open, keeps it where it is, named.

#include "core/android/AndroidHome.h"

#include "android/AndroidCatalog.h"
#include "android/AndroidCatalogError.h"
#include "apps/AppRemover.h"
#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"

#include "support/HoldingProcess.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vellumtide;
using vellumtide::test::AndroidHome;
using vellumtide::test::HoldingProcess;

namespace {

// What one page is asked to remove: the item, a folder and a file deep inside it, and the removal, which
// gives its lines for what stayed.
struct PageRemoval {
    QString item;
    QString deepFolder;
    QString deepFile;
    std::function<QStringList()> remove;
};

QStringList linesOf(const TrashOutcome& outcome)
{
    QStringList lines;
    for (const TrashFailure& failure : outcome.failures)
        lines << failure.message;
    return lines;
}

// npm's cache, cleared from the caches page: its content-v2 entry is the item.
PageRemoval cachesPage(AndroidHome& android)
{
    const vellumtide::test::TempHome& home = android.home;
    home.writeFile(".npm/_cacache/index-v5/aa/bb/entry", "the tool's\n");
    const QString blob = home.writeFile(".npm/_cacache/content-v2/sha512/ab/cd/0123", QByteArray(4'000, 'n'));
    return { home.filePath(".npm/_cacache/content-v2"), QFileInfo(blob).path(), blob, [&home] {
                for (const GlobalCacheEntry& entry : GlobalCacheCatalog::entries(home.path()))
                    if (entry.id == ".npm/_cacache")
                        return linesOf(GlobalCacheClearing::clear({ entry }, home.path()));
                ADD_FAILURE() << "npm's cache is not listed";
                return QStringList();
            } };
}

// An app's data left behind, removed from the Apps page.
PageRemoval appsPage(AndroidHome& android)
{
    const vellumtide::test::TempHome& home = android.home;
    const QString file
        = home.writeFile("Library/Caches/org.example.editor/Cache/deep/data_0", QByteArray(3'000, 'e'));
    AppDataItem item;
    item.kind = AppDataItem::Kind::caches;
    item.url = home.filePath("Library/Caches/org.example.editor");
    return { item.url, QFileInfo(file).path(), file,
        [item, home = home.path()] { return linesOf(AppRemover::removeData({ item }, home)); } };
}

QStringList androidLines(const std::function<void()>& remove)
{
    try {
        remove();
    } catch (const AndroidCatalogError& error) {
        return { error.message() };
    }
    return {};
}

// A package of the SDK, from the Android page.
PageRemoval androidPackagePage(AndroidHome& android)
{
    const QString folder = android.sdkPath("build-tools/34.0.0");
    const QString file
        = android.home.writeFile("Library/Android/sdk/build-tools/34.0.0/lib/deep/dx.jar", "jar");
    return { folder, QFileInfo(file).path(), file, [&android, folder] {
                for (const AndroidComponent& component :
                    AndroidCatalog::inventory(android.home.path(), {}).components)
                    if (component.url == folder)
                        return androidLines(
                            [&] { AndroidCatalog::remove(component, android.home.path(), {}); });
                ADD_FAILURE() << "build-tools are not listed";
                return QStringList();
            } };
}

// An emulator the listing saw stopped, started since, from the Android page.
PageRemoval androidEmulatorPage(AndroidHome& android)
{
    const QString folder = android.avdFile("Tablet.avd");
    const QString file = android.home.writeFile(".android/avd/Tablet.avd/snapshots/deep/ram.bin", "ram");
    std::optional<AndroidAVD> tablet;
    for (const AndroidAVD& avd : AndroidCatalog::avds(android.home.path(), {}))
        if (avd.name == "Tablet") tablet = avd;
    EXPECT_TRUE(tablet && !tablet->isRunning);
    return { folder, QFileInfo(file).path(), file, [&android, avd = tablet.value_or(AndroidAVD {})] {
                return androidLines([&] { AndroidCatalog::removeAVD(avd, android.home.path(), {}); });
            } };
}

struct PageCase {
    const char* name;
    std::function<PageRemoval(AndroidHome&)> page;
    bool workingInside; // else holding a file open
};

class InUseOnEveryPageTest : public testing::TestWithParam<PageCase> { };

TEST_P(InUseOnEveryPageTest, AProgramAtWorkDeepInsideKeepsTheItemNamed)
{
    AndroidHome android;
    ASSERT_TRUE(android.home.isValid());
    const PageRemoval removal = GetParam().page(android);
    const HoldingProcess sim(QStringLiteral("sim"), GetParam().workingInside ? removal.deepFolder : QString(),
        GetParam().workingInside ? QString() : removal.deepFile);
    ASSERT_TRUE(sim.isRunning());

    const QStringList lines = removal.remove();

    const QString named = QStringLiteral("Not moved: in use by sim (process %1)").arg(sim.pid());
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains(named)) << lines.first().toStdString();
    EXPECT_TRUE(QFileInfo::exists(removal.deepFile));
}

const PageCase pageCases[] = {
    { "caches, working inside", cachesPage, true },
    { "caches, a file held open", cachesPage, false },
    { "apps, working inside", appsPage, true },
    { "apps, a file held open", appsPage, false },
    { "android package, working inside", androidPackagePage, true },
    { "android package, a file held open", androidPackagePage, false },
    { "android emulator, working inside", androidEmulatorPage, true },
    { "android emulator, a file held open", androidEmulatorPage, false },
};

INSTANTIATE_TEST_SUITE_P(Pages, InUseOnEveryPageTest, testing::ValuesIn(pageCases),
    [](const testing::TestParamInfo<PageCase>& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
