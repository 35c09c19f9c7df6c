// A stopped FUSE drive (a dead sshfs, a hung share) mounted in a visible folder of the home, holding a
// project an agent worked in: each refresh ends within seconds and says which drive did not answer, the
// rest of the home is listed, and refreshing again never leaves one more thread waiting on the drive.
#include "app/organize/OrganizeTesting.h"

#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"

#include <QDir>

using namespace mossgate;
using namespace mossgate::test;

namespace {

qsizetype threadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

TEST_F(OrganizeHome, ADriveThatDoesNotAnswerIsNamedAndWaitedForOnce)
{
    ASSERT_TRUE(QDir().mkpath(home.filePath("gdrive")));
    vellumtide::test::StoppedFuseDrive drive(home.filePath("gdrive"));
    if (!drive.stopAfterWriting(QStringLiteral("api/package.json"), "{}"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    claudeSession(drive.path() + "/api", "s9");
    makeModel();

    ASSERT_TRUE(refreshed());
    EXPECT_NE(entry(shop), nullptr) << "the rest of the home is listed";
    const QString shown = model->displayPath(drive.path());
    EXPECT_EQ(model->silentDrivesText(),
        "The drive at " + shown
            + " did not answer, so the projects on it are not listed. Refresh once it "
              "is back.");
    const qsizetype threads = threadsOfThisProcess();
    for (int refresh = 0; refresh < 10; ++refresh)
        ASSERT_TRUE(refreshed()) << "refresh " << refresh;
    EXPECT_LE(threadsOfThisProcess(), threads + 1) << "a look per refresh would leave ten more";
    EXPECT_TRUE(model->silentDrivesText().has_value());
}
