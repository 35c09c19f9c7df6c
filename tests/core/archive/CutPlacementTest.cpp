#include "archive/ArchiveCatalog.h"
#include "archive/CopiesInProgress.h"
#include "archive/KeptModes.h"
#include "base/AppSupport.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/ArchiveHelper.h"
#include "support/EveryKindTree.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// Where a run is killed while it places its copy and the list beside it, and what the next start must
// then leave: the copy with its list under their names, recorded; or neither, with the original whole.
struct CutPlacementCase {
    const char* step;
    bool copyStays; // recorded in the archive list before the kill
    bool originalTrashed;
    bool takenBack; // named as a whole copy taken back, not as a partial one removed
};

class CutPlacementTest : public testing::TestWithParam<CutPlacementCase> { };

bool somethingNamed(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QStringList cutPlacementNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST_P(CutPlacementTest, TheNextStartFinishesThePlacementOrTakesBothBack)
{
    TempHome home;
    const QString project = home.filePath("projects/every kind");
    makeEveryKindTree(project, true);
    const auto before = snapshotTree(project);
    const QString volume = home.filePath("volume");
    const QString copy = volume + "/every kind";
    ArchiveHelper cut({ "cut", GetParam().step, project, volume });
    ASSERT_TRUE(cut.wasKilled()) << cut.outcome().toStdString();

    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    const ArchiveCatalog::Loaded catalog
        = ArchiveCatalog { AppSupport::folder(home.path()) + "/" + ArchiveCatalog::fileName }.load();
    EXPECT_EQ(catalog.records.size(), GetParam().copyStays ? 1 : 0);
    EXPECT_TRUE(cleanup.left.isEmpty()) << cleanup.left.join("; ").toStdString();
    EXPECT_TRUE(cleanup.unrecorded.isEmpty()) << cleanup.unrecorded.join("; ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    if (GetParam().copyStays) {
        EXPECT_EQ(cutPlacementNames(volume), QStringList({ "every kind", "every kind.kept-modes" }));
        EXPECT_EQ(contentOf(snapshotTree(copy)), contentOf(before));
        EXPECT_GT(KeptModes::read(KeptModes::pathFor(copy)).size(), 0) << "the list reads whole";
        EXPECT_TRUE(cleanup.removed.isEmpty() && cleanup.takenBack.isEmpty());
    } else {
        EXPECT_TRUE(cutPlacementNames(volume).isEmpty())
            << cutPlacementNames(volume).join(", ").toStdString();
        const QStringList& named = GetParam().takenBack ? cleanup.takenBack : cleanup.removed;
        const QString copyNamed = GetParam().takenBack ? copy + " (" : volume + "/.every kind.partial-";
        EXPECT_TRUE(std::any_of(named.cbegin(), named.cend(),
            [&copyNamed](const QString& line) { return line.startsWith(copyNamed); }))
            << named.join("; ").toStdString();
    }
    EXPECT_EQ(somethingNamed(project), !GetParam().originalTrashed);
    if (!GetParam().originalTrashed) {
        EXPECT_EQ(snapshotTree(project), before);
    }
    const CopiesInProgress::Cleanup again = CopiesInProgress().cleanUp();
    EXPECT_TRUE(again.removed.isEmpty() && again.takenBack.isEmpty() && again.left.isEmpty()) << "said once";
}

INSTANTIATE_TEST_SUITE_P(Steps, CutPlacementTest,
    testing::Values(CutPlacementCase { "proved", false, false, false },
        CutPlacementCase { "placing recorded", false, false, false },
        CutPlacementCase { "copy placed", false, false, true },
        CutPlacementCase { "list placed", false, false, true },
        CutPlacementCase { "synced", false, false, true },
        CutPlacementCase { "looked at", false, false, true },
        CutPlacementCase { "recorded", true, false, false },
        CutPlacementCase { "trashed", true, true, false }),
    [](const auto& info) { return caseName(QString("killed after ") + info.param.step); });
