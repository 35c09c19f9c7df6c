#include "archive/InterruptedArchives.h"

#include "base/ByteCountFormatter.h"
#include "support/FakeTools.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace mossgate;
using vellumtide::CopiesInProgress;

namespace {

struct Heard {
    QStringList notices;
    QStringList alerts;
};

// Runs a clean-up the way the application does at start-up and collects what the user is told.
Heard heardAfter(InterruptedArchives::CleanUp cleanUp)
{
    QObject context;
    Heard heard;
    bool told = false;
    InterruptedArchives::start(
        &context, std::move(cleanUp),
        [&](const QString& text) {
            heard.notices.append(text);
            told = true;
        },
        [&](const QString& text) {
            heard.alerts.append(text);
            told = true;
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, 30'000));
    return heard;
}

} // namespace

TEST(InterruptedArchivesTest, RemovesARecordedPartialCopyAndSaysSoOnce)
{
    vellumtide::test::TempHome home;
    const QString partial = home.filePath("USB/.demo.partial-0123456789ab");
    ASSERT_TRUE(QDir().mkpath(partial + "/src"));
    QFile file(partial + "/src/main.cpp");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1500, 'x'));
    file.close();
    static_cast<void>(CopiesInProgress().add({ partial, {}, {} })); // its owner is gone at once

    const Heard heard = heardAfter([] { return CopiesInProgress().cleanUp(); });

    EXPECT_EQ(heard.notices,
        QStringList { "Removed the partial copy an interrupted archive left at " + partial + " ("
            + vellumtide::ByteCountFormatter::string(1500) + ")." });
    EXPECT_TRUE(heard.alerts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

TEST(InterruptedArchivesTest, NamesEveryCopyThatCouldNotBeRemovedInOneAlert)
{
    const Heard heard = heardAfter([] {
        return CopiesInProgress::Cleanup { { "/a/.x.partial-1 (1 MB)", "/b/.y.partial-2 (2 MB)" },
            { "/c/.z.partial-3 (94 MB): Permission denied",
                "me@nas:/srv/.w.partial-4: ssh failed (exit 255): down" },
            {}, {}, {}, {}, {} };
    });

    EXPECT_EQ(heard.notices,
        QStringList { "Removed 2 partial copies that interrupted archives left: /a/.x.partial-1 (1 MB); "
                      "/b/.y.partial-2 (2 MB)." });
    EXPECT_EQ(heard.alerts,
        QStringList { "Could not remove 2 partial copies that interrupted archives left: /c/.z.partial-3 "
                      "(94 MB): Permission denied; me@nas:/srv/.w.partial-4: ssh failed (exit 255): down. "
                      "Delete them yourself." });
}

TEST(InterruptedArchivesTest, NamesTheCopiesAnEarlierVersionLeftAfterThoseThatCouldNotBeRemoved)
{
    const Heard heard = heardAfter([] {
        return CopiesInProgress::Cleanup { {}, { "/c/.z.partial-3 (94 MB): Permission denied" },
            { "/a/.x.partial-1 (1 MB)" }, {}, {}, {}, {} };
    });

    EXPECT_TRUE(heard.notices.isEmpty());
    EXPECT_EQ(heard.alerts,
        QStringList { "Could not remove the partial copy an interrupted archive left at /c/.z.partial-3 (94 "
                      "MB): Permission denied. Delete it yourself. The partial copy at /a/.x.partial-1 "
                      "(1 MB) was made by an earlier version of Mossgate Dadov, which may still be copying "
                      "into it, so it was not removed. Delete it yourself once no archive is running." });
}

// Copies that had taken their final names: one taken back and a restore kept are noticed with the
// partial copy removed; a whole copy kept that the archive list does not hold is an alert.
TEST(InterruptedArchivesTest, NamesCopiesThatHadTakenTheirNames)
{
    const Heard heard = heardAfter([] {
        CopiesInProgress::Cleanup cleanup;
        cleanup.removed = { "/a/.x.partial-1 (1 MB)" };
        cleanup.takenBack = { "/USB/demo (94 MB)", "/USB/site (2 MB)" };
        cleanup.restored = { "/code/app (3 MB)" };
        cleanup.removedRestores = { "/code/.web.partial-2 (4 MB)" };
        cleanup.unrecorded = { "/USB/lost (5 MB): its original is no longer at /code/lost" };
        return cleanup;
    });

    EXPECT_EQ(heard.notices,
        QStringList { "Removed the partial copy an interrupted archive left at /a/.x.partial-1 (1 MB). 2 "
                      "interrupted archives had named their copies but not yet added them to the archive "
                      "list; their originals are still in place, so the copies were removed: /USB/demo (94 "
                      "MB); /USB/site (2 MB). Removed the partial copy an interrupted restore left at "
                      "/code/.web.partial-2 (4 MB). An interrupted restore had already put the project back "
                      "at /code/app (3 MB); its archive stays in the list." });
    EXPECT_EQ(heard.alerts,
        QStringList { "An interrupted archive left a whole copy that is not in the archive list at /USB/lost "
                      "(5 MB): its original is no longer at /code/lost. Look at the copy before you delete "
                      "anything; an archive to the same place needs its name free." });
}

// A copy that was taking its name on a server the start cannot reach: neither finished nor taken back,
// it stays recorded for the next start, and the alert says not to delete anything there meanwhile.
TEST(InterruptedArchivesTest, APlacementOnAServerThatCannotBeReachedStaysRecordedAndIsNamed)
{
    vellumtide::test::TempHome home;
    vellumtide::test::FakeTools tools;
    tools.add("ssh", "echo 'ssh: connect to host nas port 22: No route to host' >&2; exit 255\n");
    const CopiesInProgress::Copy copy { "/srv/.demo.partial-0123456789ab", "me", "nas" };
    static_cast<void>(CopiesInProgress().add(copy)); // its owner is gone at once
    CopiesInProgress().placing(copy,
        CopiesInProgress::Placement { "/srv/demo", "/srv/.demo.partial-0123456789ab/demo.kept-modes",
            "/srv/demo.kept-modes", home.filePath("projects/demo"), 0, 4242, {} });

    const Heard heard = heardAfter([] { return CopiesInProgress().cleanUp(); });

    EXPECT_TRUE(heard.notices.isEmpty());
    EXPECT_EQ(heard.alerts,
        QStringList {
            "An interrupted archive was giving its copy its name at me@nas:/srv/demo: ssh failed "
            "(exit 255): ssh: connect to host nas port 22: No route to host, which could be neither "
            "finished nor taken back. It is tried again at the next start; delete nothing there "
            "until then." });
    EXPECT_EQ(CopiesInProgress().copies(), QList { copy });
}
