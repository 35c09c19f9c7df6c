/*
 * Checks what a user is told after a start that found copies left by archives or restores that
 * were cut short. Some tests hand in a made-up Cleanup and look only at the wording; others leave
 * a recorded copy or a restore killed midway in a temporary home and let CopiesInProgress::cleanUp
 * deal with it. heardAfter connects the two halves for the tests that go through
 * InterruptedArchives::start, while the table of restore leftovers calls noticeText and alertText
 * directly. Whole texts are compared wherever the paths are known beforehand, so a change of
 * wording has to be made here too.
 */
#include "archive/InterruptedArchives.h"

#include "base/ByteCountFormatter.h"
#include "support/ArchiveHelper.h"
#include "support/FakeTools.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace mossgate;
using vellumtide::CopiesInProgress;

namespace {

// Lists rather than single strings, so that a test can tell one message naming two copies from two
// messages.
struct Heard {
    QStringList notices;
    QStringList alerts;
};

// Runs a clean-up the way the application does at start-up and collects what the user is told.
Heard heardAfter(InterruptedArchives::CleanUp cleanUp)
{
    // The callbacks below hold references to heard and told, which live in this frame together
    // with the context, so nothing may be told after this function returns.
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
    // qWaitFor keeps the event loop running, so messages delivered through it can arrive. The
    // first message of either kind ends the wait, so a clean-up that tells nothing runs into the
    // 30 seconds and fails: use this helper only where a notice or an alert is due. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value.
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
    // Closed before the clean-up so that no bytes stay in the file's buffer; the notice must count
    // all 1500.
    file.close();
    // The two empty fields mean a copy on this computer; the server test below fills them with a
    // user and a host.
    static_cast<void>(CopiesInProgress().add({ partial, {}, {} })); // its owner is gone at once

    // A new CopiesInProgress finds what another one added, as a later start of the application has
    // to.
    const Heard heard = heardAfter([] { return CopiesInProgress().cleanUp(); });

    EXPECT_EQ(heard.notices,
        QStringList { "Removed the partial copy an interrupted archive left at " + partial + " ("
            + vellumtide::ByteCountFormatter::string(1500) + ")." });
    EXPECT_TRUE(heard.alerts.isEmpty());
    // Both must go: the folder with all it holds, and the record, or the next start would deal
    // with the same copy again.
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

TEST(InterruptedArchivesTest, NamesEveryCopyThatCouldNotBeRemovedInOneAlert)
{
    const Heard heard = heardAfter([] {
        // Filled by position: first the copies removed, then those that could not be removed, each
        // with its reason after a colon. Two entries in a list bring the plural wording with a
        // count.
        return CopiesInProgress::Cleanup { { "/a/.x.partial-1 (1 MB)", "/b/.y.partial-2 (2 MB)" },
            { "/c/.z.partial-3 (94 MB): Permission denied",
                "me@nas:/srv/.w.partial-4: ssh failed (exit 255): down" },
            {}, {}, {}, {}, {} };
    });

    EXPECT_EQ(heard.notices,
        QStringList { "Removed 2 partial copies that interrupted archives left: /a/.x.partial-1 (1 MB); "
                      "/b/.y.partial-2 (2 MB)." });
    // The entries contain colons and commas of their own, so semicolons part them. The adjacent
    // literals join into one string, which makes this a list of exactly one alert.
    EXPECT_EQ(heard.alerts,
        QStringList { "Could not remove 2 partial copies that interrupted archives left: /c/.z.partial-3 "
                      "(94 MB): Permission denied; me@nas:/srv/.w.partial-4: ssh failed (exit 255): down. "
                      "They are tried again at the next start." });
}

TEST(InterruptedArchivesTest, NamesTheCopiesAnEarlierVersionLeftAfterThoseThatCouldNotBeRemoved)
{
    const Heard heard = heardAfter([] {
        // The third list holds copies made by an earlier version. They are neither removed nor
        // failed, so they add no notice, only a second part to the alert.
        return CopiesInProgress::Cleanup { {}, { "/c/.z.partial-3 (94 MB): Permission denied" },
            { "/a/.x.partial-1 (1 MB)" }, {}, {}, {}, {} };
    });

    EXPECT_TRUE(heard.notices.isEmpty());
    EXPECT_EQ(heard.alerts,
        QStringList { "Could not remove the partial copy an interrupted archive left at /c/.z.partial-3 (94 "
                      "MB): Permission denied. It is tried again at the next start. The partial copy at "
                      "/a/.x.partial-1 "
                      "(1 MB) was made by an earlier version of Mossgate Dadov, which may still be copying "
                      "into it, so it was not removed. Delete it yourself once no archive is running." });
}

// Copies that had taken their final names: one taken back and a restore kept are noticed with the
// partial copy removed; a whole copy kept that the archive list does not hold is an alert.
TEST(InterruptedArchivesTest, NamesCopiesThatHadTakenTheirNames)
{
    const Heard heard = heardAfter([] {
        // Set by name because these lists lie further back in Cleanup, where a slip in position
        // would go unseen.
        CopiesInProgress::Cleanup cleanup;
        cleanup.removed = { "/a/.x.partial-1 (1 MB)" };
        // Two entries here and one in the other lists, so that plural and singular wording meet in
        // the same notice.
        cleanup.takenBack = { "/USB/demo (94 MB)", "/USB/site (2 MB)" };
        cleanup.restored = { "/code/app (3 MB)" };
        cleanup.removedRestores = { "/code/.web.partial-2 (4 MB)" };
        cleanup.unrecorded = { "/USB/lost (5 MB): its original is no longer at /code/lost" };
        return cleanup;
    });

    // The order of the sentences is fixed and differs from the order of filling above: partial
    // copies of archives, copies taken back, partial copies of restores, and last the projects
    // already put back.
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
    // Takes the place of the real ssh, so no network is needed. 255 is the status ssh itself gives
    // when the connection fails, as opposed to the status of a remote command.
    tools.add("ssh", "echo 'ssh: connect to host nas port 22: No route to host' >&2; exit 255\n");
    const CopiesInProgress::Copy copy { "/srv/.demo.partial-0123456789ab", "me", "nas" };
    static_cast<void>(CopiesInProgress().add(copy)); // its owner is gone at once
    // The copy is recorded first and then marked as taking its name. The alert below therefore
    // names /srv/demo, the first path given here, and not the partial path.
    CopiesInProgress().placing(copy,
        CopiesInProgress::Placement { "/srv/demo", "/srv/.demo.partial-0123456789ab/demo.kept-modes",
            "/srv/demo.kept-modes", home.filePath("projects/demo"), 0, 4242, {} });

    const Heard heard = heardAfter([] { return CopiesInProgress().cleanUp(); });

    EXPECT_TRUE(heard.notices.isEmpty());
    EXPECT_EQ(heard.alerts,
        QStringList {
            "An interrupted archive was giving its copy its name at me@nas:/srv/demo: The server nas did "
            "not answer: this computer found no way to it; the network or the VPN may be off, which could "
            "be neither finished nor taken back. It is tried again at the next start; delete nothing "
            "there until then." });
    // The copy is still listed just as it was added, although a placement was noted for it in
    // between.
    EXPECT_EQ(CopiesInProgress().copies(), QList { copy });
}

namespace {

// What a restore cut short left that stays, and the alert that names it as a restore's.
struct RestoreLeftCase {
    // Becomes part of the test's name, so each row needs a different one.
    const char* name;
    QStringList left; // the restores' copies that could not be removed
    QStringList unfinished; // the restores' copies taking their places, neither finished nor taken back
    QString alert;
};

// Each kind of leftover comes once with one entry and once with two, because the wording changes
// with the number: "It is tried again" becomes "They are tried again", and the count leads or
// joins the sentence.
const RestoreLeftCase kRestoreLeftCases[] = {
    { "a copy that could not be removed", { "/code/.app.partial-1 (3 MB): Permission denied" }, {},
        "Could not remove the partial copy an interrupted restore left at /code/.app.partial-1 (3 MB): "
        "Permission denied. It is tried again at the next start." },
    { "copies that could not be removed",
        { "/code/.app.partial-1 (3 MB): Permission denied",
            "/code/.web.partial-2: whether the restore that makes it still runs cannot be told (I/O error)" },
        {},
        "Could not remove 2 partial copies that interrupted restores left: /code/.app.partial-1 (3 MB): "
        "Permission denied; /code/.web.partial-2: whether the restore that makes it still runs cannot be "
        "told (I/O error). They are tried again at the next start." },
    { "a project put back on a drive that is away", {}, { "/media/usb/app: its drive is not connected" },
        "An interrupted restore was putting the project back at /media/usb/app: its drive is not connected, "
        "which could be neither finished nor taken back. It is tried again at the next start; delete "
        "nothing there until then." },
    { "projects put back on drives that are away", {},
        { "/media/usb/app: its drive is not connected", "/media/usb/web: its drive is not connected" },
        "2 interrupted restores were putting their projects back, which could be neither finished nor taken "
        "back: /media/usb/app: its drive is not connected; /media/usb/web: its drive is not connected. They "
        "are tried again at the next start; delete nothing there until then." },
};

class RestoreLeftTest : public testing::TestWithParam<RestoreLeftCase> { };

} // namespace

TEST_P(RestoreLeftTest, WhatARestoreLeftIsNamedAsARestores)
{
    CopiesInProgress::Cleanup cleanup;
    cleanup.leftRestores = GetParam().left;
    cleanup.unfinishedRestores = GetParam().unfinished;
    // Nothing was removed or put back, so there must be no notice at all; an empty QString
    // compares equal to a null one.
    EXPECT_EQ(InterruptedArchives::noticeText(cleanup), QString());
    EXPECT_EQ(InterruptedArchives::alertText(cleanup), GetParam().alert);
}

INSTANTIATE_TEST_SUITE_P(Lines, RestoreLeftTest, testing::ValuesIn(kRestoreLeftCases),
    [](const testing::TestParamInfo<RestoreLeftCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, while the rows
        // use plain phrases with spaces.
        return vellumtide::test::caseName(info.param.name);
    });

namespace {

// Where a real restore is killed, and how the next start names what it found.
struct KilledRestoreCase {
    const char* step;
    // The expected start is said + folder + place, for example "An interrupted restore had already
    // put the project back at " + back + "/app (". What follows, such as the size, is left
    // unchecked.
    const char* said; // how the notice begins, before the place
    const char* place; // after the folder the project was restored into
};

class KilledRestoreTest : public testing::TestWithParam<KilledRestoreCase> { };

} // namespace

// The start after a restore was killed names what it left as a restore's, never as an archive's.
TEST_P(KilledRestoreTest, TheNextStartNamesWhatTheRestoreLeft)
{
    vellumtide::test::TempHome home;
    home.writeFile("projects/app/src/main.c", QByteArray(3000, 'c'));
    home.writeFile("projects/app/README.md", "app\n");
    const QString volume = home.makeDir("volume");
    // With "never" as its step the helper is not cut short: the archive must finish, since the
    // restore needs a whole copy to start from.
    vellumtide::test::ArchiveHelper archive({ "cut", "never", home.filePath("projects/app"), volume });
    ASSERT_EQ(archive.outcome(), "finished " + volume + "/app");
    const QString back = home.makeDir("back");
    vellumtide::test::ArchiveHelper restore({ "cut-restore", GetParam().step, volume + "/app", back });
    // A restore that ended by itself would leave nothing to find, and the wait in heardAfter would
    // run out, so the test stops here.
    ASSERT_TRUE(restore.wasKilled()) << restore.outcome().toStdString();

    const Heard heard = heardAfter([] { return CopiesInProgress().cleanUp(); });

    // ASSERT, because the lines below take the first notice, which an empty list does not have.
    ASSERT_EQ(heard.notices.size(), 1) << heard.alerts.join('\n').toStdString();
    EXPECT_TRUE(heard.notices.first().startsWith(GetParam().said + back + GetParam().place))
        << heard.notices.first().toStdString();
    EXPECT_FALSE(heard.notices.first().contains("archive left")) << heard.notices.first().toStdString();
    EXPECT_TRUE(heard.alerts.isEmpty()) << heard.alerts.join('\n').toStdString();
}

// The two steps lie on either side of the moment the project takes its name: killed before it, the
// partial copy is removed; killed after it, the project stays and the notice says where.
INSTANTIATE_TEST_SUITE_P(Steps, KilledRestoreTest,
    testing::Values(KilledRestoreCase { "proved", "Removed the partial copy an interrupted restore left at ",
                        "/.app.partial-" },
        KilledRestoreCase {
            "copy placed", "An interrupted restore had already put the project back at ", "/app (" }),
    [](const testing::TestParamInfo<KilledRestoreCase>& info) {
        return vellumtide::test::caseName(std::string("killed after ") + info.param.step);
    });
