// A stopped FUSE drive (a dead sshfs, a hung share) mounted in a visible folder of the home, holding a
// project an agent worked in: each refresh ends within seconds and says which drive did not answer, the
// rest of the home is listed, and refreshing again never leaves one more thread waiting on the drive.
#include "app/organize/OrganizeTesting.h"

#include "organize/OrganizeView.h"
#include "widgets/LineLabel.h"

#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/WidgetTesting.h"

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

// The home's Vagrant folder and its JetBrains configuration kept on a drive whose FUSE daemon stopped, each
// reached through links: the refresh ends within seconds, says which records it could not read and on which
// drive, and still reads a record that answers.
TEST_F(OrganizeHome, RecordsOnADriveThatDoesNotAnswerAreNamedUnread)
{
    vellumtide::test::StoppedFuseDrive drive;
    if (!drive.stopAfterWriting(QStringLiteral("vagrant.d/data/machine-index/index"), "{}"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    home.makeSymlink("dotfiles/vagrant.d", drive.path() + "/vagrant.d");
    home.makeSymlink(".vagrant.d", "dotfiles/vagrant.d");
    home.makeSymlink(".config/JetBrains/CLion2024.1", drive.path() + "/CLion2024.1");
    home.writeFile(".config/JetBrains/PyCharm2024.1/options/recentProjects.xml",
        "<application><component><entry key=\"$USER_HOME$/work/shop\"/></component></application>\n");
    makeModel();

    ASSERT_TRUE(refreshed());
    const QString shown = model->displayPath(drive.path());
    EXPECT_EQ(model->unreadRecordsText(),
        "~/.vagrant.d/data/machine-index/index (Vagrant's machine index) could not be read: the drive at "
            + shown
            + " did not answer, so the projects it names are not marked. "
              "~/.config/JetBrains/CLion2024.1/options/recentProjects.xml (CLion2024.1's recent projects) "
              "could "
              "not be read: the drive at "
            + shown + " did not answer, so the projects it names are not marked.");
    ASSERT_NE(entry(shop), nullptr);
    EXPECT_EQ(entry(shop)->candidate.outsideRecords,
        (QList<vellumtide::OutsideRecord> {
            { home.filePath(".config/JetBrains/PyCharm2024.1/options/recentProjects.xml"),
                "PyCharm2024.1's recent projects", false } }));
}

// Beside a drive that did not answer, with nothing left to gather elsewhere: neither the page nor the
// sidebar says every project is in place, as the projects on the drive were never looked at.
TEST_F(OrganizeHome, BesideADriveThatDoesNotAnswerNothingClaimsEveryProject)
{
    for (const QString& path : { shop, site, renamed, busy, dots })
        ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(QDir(home.filePath(".claude")).removeRecursively());
    ASSERT_TRUE(QFile::remove(home.filePath(vellumtide::test::codexDatabase)));
    ASSERT_TRUE(QDir().mkpath(home.filePath("stick")));
    vellumtide::test::StoppedFuseDrive drive(home.filePath("stick"));
    if (!drive.stopAfterWriting(QStringLiteral("api/package.json"), "{}"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    makeModel();
    OrganizeView view(*model, [](QWidget*, const OrganizeFolderRequest&) { return std::nullopt; });
    view.resize(900, 900);
    view.show();
    ASSERT_TRUE(refreshed());

    EXPECT_TRUE(child<QWidget>(view, "silentDrivesNote")->isVisible());
    auto* allOrganized = child<QWidget>(view, "allOrganizedCard");
    ASSERT_TRUE(allOrganized->isVisible());
    EXPECT_EQ(child<LineLabel>(*allOrganized, "emptyCardLabel")->text(),
        "Every project on the drives that answered already lives in ~/Code.");
    EXPECT_EQ(model->sidebarSubtitle(), "1 drive did not answer");
}
