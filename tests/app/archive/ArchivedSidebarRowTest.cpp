/*
 * Checks the sidebar's Archived row against the number of records in the archive list: its wording
 * for none, one and several, with its icon, title and zero bytes. Each case records that many
 * made-up projects through the application's models and then builds the row from them.
 */
#include "archive/ArchivesModel.h"
#include "shell/AppModels.h"
#include "shell/SidebarRow.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include "scan/Project.h"

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

struct SubtitleCase {
    int archived;
    const char* subtitle;
};

class ArchivedSidebarRowTest : public testing::TestWithParam<SubtitleCase> { };

} // namespace

TEST_P(ArchivedSidebarRowTest, CountsTheArchivedProjects)
{
    vellumtide::test::TempHome home;
    AppModels models(AppModels::Options { .arguments = { QStringLiteral("Mossgate_Clean") } });
    for (int i = 0; i < GetParam().archived; ++i) {
        const QString path = home.filePath(QStringLiteral("Code/app%1").arg(i));
        // recordArchived returns the step that saves the record, so the trailing call is needed
        // for the project to be counted.
        models.archives().recordArchived(
            { QUuid::createUuid(), QStringLiteral("app%1").arg(i), path, {}, {}, {} },
            vellumtide::ArchiveLocations::Folder { path })();
    }
    const SystemRow row = SidebarRow::of(SidebarSelection::Kind::archived, models);
    EXPECT_EQ(row.icon, "archivebox");
    EXPECT_EQ(row.title, "Archived");
    EXPECT_EQ(row.subtitle, GetParam().subtitle);
    EXPECT_EQ(row.bytes, 0);
}

// One and two are both here because the noun changes between them: "1 project", then "2 projects".
INSTANTIATE_TEST_SUITE_P(Counts, ArchivedSidebarRowTest,
    testing::Values(SubtitleCase { 0, "Nothing archived yet" }, SubtitleCase { 1, "1 project" },
        SubtitleCase { 2, "2 projects" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.subtitle); });
