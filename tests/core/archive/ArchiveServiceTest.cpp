#include "archive/ArchiveService.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

TEST(ArchiveServiceTest, WithoutATransferARunFailsAndLeavesTheFolderAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("project/src"));
    std::vector<ArchiveEvent> events;
    const auto run = ArchiveService::archive(dir.filePath("project"), dir.filePath("volume"),
        [&](const ArchiveEvent& event) { events.push_back(event); });
    ASSERT_TRUE(run);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ArchiveEvents::Failed>(events.front()));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("project/src")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("volume")));
}
