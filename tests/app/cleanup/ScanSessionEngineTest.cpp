/*
 * Runs a session on its default engine, with no fakes in between, over a small folder tree on
 * disk, then checks projects, ticks, sizes and git state together. The tree is complete before the
 * scan starts, and nothing is read from the session until it stops scanning.
 */
#include "app/cleanup/ScanSessionFakes.h"

#include "scan/SizeCalculator.h"

#include "support/FixtureTree.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

TEST(ScanSessionEngineTest, ARealScanOfASmallTreeFillsTheSession)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    testsupport::makeTree(root.path(),
        { "web/package.json", "web/node_modules/left-pad/index.js", "web/src/app.js", "tool/Cargo.toml",
            "tool/target/debug/", "notes/readme.txt" });
    QFile file(root.filePath("web/node_modules/left-pad/index.js"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(20000, 'x'));
    file.close();
    // npm's record of what it installed, written after it.
    QFile record(root.filePath("web/node_modules/.package-lock.json"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write("{ \"packages\": { \"node_modules/left-pad\": {} } }\n");
    record.close();

    ToastCenter toasts;
    ScanSession session(toasts);
    session.startScan(root.path());
    ASSERT_TRUE(settle([&] { return !session.isScanning(); }));

    QStringList names;
    for (const Project& project : session.projects())
        names.append(project.name);
    // Sorted because the order in which projects turn up is not part of the check. The notes
    // folder holds just a text file, so it must not appear here.
    names.sort();
    EXPECT_EQ(names, (QStringList { "tool", "web" }));
    EXPECT_EQ(session.projectTree().size(), 2);
    EXPECT_EQ(session.currentPath(), QString());

    const QString modules = root.filePath("web/node_modules");
    const QList<CleanableItem> ticked = session.selectedItems(TrashScope::everything());
    const auto found = std::find_if(
        ticked.cbegin(), ticked.cend(), [&](const CleanableItem& item) { return item.url == modules; });
    ASSERT_NE(found, ticked.cend()) << "safe items are ticked as they arrive";
    // Compared with a fresh measurement of the folder rather than with 20000, since the folder
    // also holds npm's record and the measure need not equal the bytes written.
    EXPECT_EQ(session.sizeByItem().value(found->id), SizeCalculator::size(modules));
    EXPECT_GT(session.selectedBytes(TrashScope::everything()), 0);
    EXPECT_EQ(session.gitStatus(found->projectID), GitStatus::notARepo());
}
