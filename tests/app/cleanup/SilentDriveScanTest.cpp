// A drive in the projects folder that does not answer (a stopped stick, a dead share): the scan lists what
// it could read and says which drive it left out, in a notice that stays until it is read.

#include "app/cleanup/ScanSessionFakes.h"

#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;

TEST(ScanBesideASilentDrive, ListsWhatItCouldReadAndNamesTheDrive)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    home.writeFile("Code/p/package.json", "{}\n");
    home.writeFile("Code/q/Cargo.toml", "[package]\nname = \"q\"\n");
    vellumtide::test::StoppedFuseDrive stick(home.filePath("Code"), "stick-XXXXXX");
    if (!stick.stopAfterWriting("r/package.json", "{}\n"))
        MOSSGATE_SKIP_WHEN_REFUSED(stick.skipReason().toStdString());
    ToastCenter toasts;
    ScanSession session { toasts };

    for (int scan = 0; scan < 2; ++scan) {
        session.startScan(home.filePath("Code"));
        ASSERT_TRUE(settle([&session] { return !session.isScanning(); }));
    }

    QStringList names;
    for (const vellumtide::Project& project : session.projects())
        names << project.name;
    names.sort();
    EXPECT_EQ(names, QStringList({ "p", "q" }));
    EXPECT_EQ(toasts.notices(),
        QStringList { "The drive at ~/" + QDir(home.path()).relativeFilePath(stick.path())
            + " did not answer, so the projects on it are not listed. Rescan once it is back." })
        << "once, however often it is scanned";
}
