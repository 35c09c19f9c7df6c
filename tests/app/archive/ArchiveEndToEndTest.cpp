#include "archive/ArchiveMenu.h"
#include "archive/ArchiveRecordRow.h"
#include "archive/ArchivedView.h"
#include "archive/ArchivesModel.h"
#include "archive/DestinationsStore.h"
#include "cleanup/ProjectDetailView.h"
#include "organize/OrganizeModel.h"
#include "overview/OverviewTile.h"
#include "overview/OverviewView.h"
#include "services/ToastCenter.h"
#include "shell/AppModels.h"
#include "shell/MainSplitView.h"
#include "shell/SidebarModel.h"
#include "shell/SidebarRow.h"
#include "shell/SidebarView.h"
#include "support/AgentRecords.h"
#include "support/FakeTools.h"
#include "support/GitRepoBuilder.h"
#include "support/RecordingOpener.h"
#include "support/SpeechlessServer.h"
#include "support/SshServer.h"
#include "support/TempHome.h"
#include "support/TreeDigest.h"
#include "support/WidgetTesting.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TagCapsule.h"

#include "agents/AgentLocations.h"
#include "agents/AgentRelinker.h"
#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"
#include "archive/SSHArchiveService.h"
#include "base/UserDefaults.h"

#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// Milliseconds, as qWaitFor() takes them, so one minute. It is only an upper bound: a wait ends as
// soon as its condition holds.
constexpr int kWait = 60'000;

// git rewrites its index whenever it reads the status of a working tree, as the scan does; the rest of
// a tree is compared byte for byte, and the link by its text (treeDigest resolves it against its place).
QMap<QString, QByteArray> digestOf(const QString& folder)
{
    QMap<QString, QByteArray> digest
        = vellumtide::test::treeDigest(folder, { QStringLiteral(".git/index"), QStringLiteral("manifest") });
    // With an error_code, read_symlink() reports a missing link instead of throwing. A copy that
    // lost the link, or holds a plain file in its place, then gets the entry "no link", which
    // differs from the project's "package.json" and shows up in differences().
    std::error_code error;
    const auto link
        = std::filesystem::read_symlink(QFile::encodeName(folder + "/manifest").toStdString(), error);
    digest.insert(QStringLiteral("manifest"), error ? QByteArray("no link") : QByteArray(link.c_str()));
    return digest;
}

// The entries in which two digests differ.
QStringList differences(const QMap<QString, QByteArray>& a, const QMap<QString, QByteArray>& b)
{
    // Two passes are needed because either side may have entries the other lacks. With a = {x:1,
    // y:2} and b = {y:3, z:4}, the first pass lists x, which b lacks, and y, which changed; the
    // second adds z, which only b has. For a key it lacks, b.value() gives an empty array, which
    // differs from a non-empty digest.
    QStringList keys;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key()) != it.value()) keys << it.key();
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key())) keys << it.key();
    return keys;
}

// qWaitFor() keeps processing events while it polls, so queued signals and timers still arrive and
// the window stays live. It returns false on timeout, which is why calls sit inside an ASSERT or
// EXPECT that names the failing step.
template <typename Predicate> bool waitFor(Predicate done)
{
    return QTest::qWaitFor(done, kWait);
}

// The application over a fresh home, scanning a real git project: a link, an executable and a 20 MiB
// file. Folders chosen in the archive's choosers are the test's.
class ArchiveEndToEndTest : public testing::Test {
protected:
    ArchiveEndToEndTest()
    {
        // Written before any AppModels exists, since the tests build theirs only after this
        // constructor has run.
        vellumtide::UserDefaults::standard()->setValue(QStringLiteral("welcomeCompleted"), true);
        // The commit comes before the executable bit is set and the link is made, so both exist
        // only in the working tree. A copy has to take them from the files, as the commit cannot
        // supply them.
        repo.write("package.json", "{ \"name\": \"repo\" }\n")
            .write("tools/run.sh", "#!/bin/sh\necho run\n")
            .write("assets/video.bin", QByteArray(20 * 1024 * 1024, '\x5a'))
            .commit("first");
        QFile::setPermissions(repo.filePath("tools/run.sh"),
            QFile::permissions(repo.filePath("tools/run.sh")) | QFile::ExeOwner | QFile::ExeGroup
                | QFile::ExeOther);
        // The target is relative, so the link's text stays "package.json" wherever the tree is
        // copied and can be compared between places.
        QFile::link("package.json", repo.filePath("manifest"));
        // The parent folder, so the scan has to discover the project inside it rather than being
        // pointed at it.
        scanRoot = QFileInfo(repo.path()).path();
    }

    // The callbacks capture the fixture and read its fields when called, not when the options are
    // made. A test can therefore set `chosen` after its models exist and change it again before a
    // restore. With no volumes listed, the menu depends only on saved destinations and the folder
    // chooser.
    AppModels::Options options()
    {
        AppModels::Options options { .arguments = { QStringLiteral("Mossgate_Clean") } };
        options.archivePlatform = { [] { return QList<vellumtide::ExternalVolumes::Volume> {}; },
            [this](QWidget*, const QString& message, const QString&) {
                asked << message;
                return chosen;
            },
            opener };
        return options;
    }

    // Shows the window, scans and selects the project.
    void scanAndSelect()
    {
        // `models` must be set by now, since the window is built on a reference to it. ASSERT
        // macros only compile in functions that return void, so what is found goes into `project`
        // and `before` instead of being returned.
        split = std::make_unique<MainSplitView>(*models, [] {});
        split->resize(1200, 760);
        split->show();
        models->session().startScan(scanRoot);
        ASSERT_TRUE(waitFor([this] { return !models->session().isScanning(); }));
        ASSERT_EQ(models->session().projects().size(), 1);
        project = models->session().projects().constFirst();
        ASSERT_EQ(project.name, "repo");
        before = digestOf(repo.path());
        // Guards the later comparisons: if the digest had missed the tree, two equally bare
        // digests would compare as equal and prove nothing.
        ASSERT_TRUE(before.contains("assets/video.bin"));
        models->session().setSelection(SidebarSelection::project(project.id));
        // Lets the window take in the selection, because the callers look up the project page
        // right afterwards.
        QCoreApplication::processEvents();
    }

    // Opens the project page's Archive menu and chooses `text`, writing down what the sheet showed.
    void archiveThrough(const QString& text)
    {
        auto* page = split->findChild<ProjectDetailView*>();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->archiveMenu(), nullptr);
        QMenu* entries = page->archiveMenu()->button()->menu();
        // Emitting the signal fills the menu without popping it up on the screen. While drives are
        // being looked for it holds a single placeholder, and once filled it has at least a
        // separator and "Choose Folder…", so more than one action means that the entries are
        // there.
        Q_EMIT entries->aboutToShow();
        ASSERT_TRUE(waitFor([&] { return entries->actions().size() > 1; }));
        QAction* entry = nullptr;
        for (QAction* action : entries->actions())
            if (action->text() == text) entry = action;
        ASSERT_NE(entry, nullptr) << text.toStdString();
        // Connected before the entry is triggered so that the first progress is not missed. A
        // stage counts only while the sheet is visible, so the set says what a user could have
        // seen. Verifying is tested first because it wins whatever the total is; otherwise a total
        // of 0 bytes reads as "preparing" and a known total, such as one that includes the 20 MiB
        // file, as "copying".
        QObject::connect(&models->session(), &ScanSession::archiveProgressChanged, split.get(), [this] {
            const std::optional<ArchiveProgress>& progress = models->session().archiveProgress();
            const auto* sheet = split->findChild<QDialog*>("archiveSheet");
            if (!progress || !sheet || !sheet->isVisible()) return;
            stages.insert(progress->isVerifying ? "verifying"
                    : progress->totalBytes > 0  ? "copying"
                                                : "preparing");
        });
        // Taken again as late as possible, so that comparisons are with the tree as it was
        // archived. It has to come before trigger(), because a finished archive has moved the
        // original to the Trash.
        before = digestOf(repo.path());
        entry->trigger();
        // The archive does not start inside trigger(), so its start is awaited first and its end,
        // told by the toast, second. If the toast never comes, the session's error message is
        // printed with the failure.
        ASSERT_TRUE(waitFor([this] { return models->session().archiveProgress().has_value(); }));
        ASSERT_TRUE(waitFor([this] { return toastStartsWith("Archived repo to "); }))
            << models->session().archiveErrorMessage().value_or("no message").toStdString();
    }

    bool toastStartsWith(const QString& text) const
    {
        // There may be no toast at the moment, so current() is checked before its message is read.
        return models->toasts().current() && models->toasts().current()->message.startsWith(text);
    }

    // Goes to the archived page and waits for its one row to know its folders.
    ArchiveRecordRow* archivedRow()
    {
        // This returns a pointer, which rules out ASSERT macros, so failures are recorded with
        // EXPECT and the result is null. Callers check for null before using the row. It also sets
        // `archived`, which the restore steps search for the confirmation.
        models->session().setSelection(SidebarSelection(SidebarSelection::Kind::archived));
        QCoreApplication::processEvents();
        archived = split->findChild<ArchivedView*>();
        EXPECT_NE(archived, nullptr);
        if (!archived) return nullptr;
        EXPECT_TRUE(waitFor([this] { return models->archives().recordStates().size() == 1; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(archived->rows().size(), 1);
        return archived->rows().isEmpty() ? nullptr : archived->rows().constFirst();
    }

    // Belongs between an archive and any restore, as it expects the original folder to be absent.
    // It compares with `before`, so archiveThrough() must have run.
    void expectProjectGoneToTheTrash()
    {
        EXPECT_TRUE(models->session().projects().isEmpty());
        SidebarModel& sidebar = *split->sidebar()->model();
        sidebar.flush();
        EXPECT_EQ(sidebar.rowCount(sidebar.projectsSection()), 0);
        EXPECT_FALSE(QFileInfo::exists(repo.path()));
        // The freedesktop Trash keeps trashed items in Trash/files under the data home. Comparing
        // the list with an empty one, rather than asking whether it is empty, makes a failure
        // print the paths that differ.
        EXPECT_EQ(differences(digestOf(home.dataHome() + "/Trash/files/repo"), before), QStringList {});
        EXPECT_EQ(SidebarRow::of(SidebarSelection::Kind::archived, *models).subtitle, "1 project");
    }

    vellumtide::test::TempHome home;
    vellumtide::test::GitRepoBuilder repo;
    QString scanRoot;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    // Empty stands for a cancelled chooser.
    std::optional<QString> chosen;
    QStringList asked;
    // Declared before `split` so that the window, which refers to the models, is destroyed first.
    std::unique_ptr<AppModels> models;
    std::unique_ptr<MainSplitView> split;
    vellumtide::Project project;
    QMap<QString, QByteArray> before;
    // Progress is reported many times, and a set keeps each stage once. It does not record their
    // order.
    QSet<QString> stages;
    // Found among the window's children and owned by it, so it is valid only as long as `split`
    // is.
    ArchivedView* archived = nullptr;
};

} // namespace

TEST_F(ArchiveEndToEndTest, AProjectArchivedIntoAChosenFolderComesBackByteExact)
{
    models = std::make_unique<AppModels>(options());
    scanAndSelect();
    const QString destination = home.makeDir("Archive");
    chosen = destination;

    archiveThrough("Choose Folder…");
    // An exact list, so the chooser must have opened once and for this project.
    EXPECT_EQ(asked, QStringList { "Choose where to archive repo" });
    EXPECT_TRUE(stages.contains("copying"));
    EXPECT_TRUE(stages.contains("verifying"));
    EXPECT_EQ(models->toasts().current()->message,
        "Archived repo to " + destination + "/repo. The original is in the Trash.");
    EXPECT_EQ(differences(digestOf(destination + "/repo"), before), QStringList {});
    expectProjectGoneToTheTrash();

    ArchiveRecordRow* row = archivedRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(child<LineLabel>(*row, "locationLine")->text(), destination + "/repo");
    // The confirmation can be looked up right after the click only because the click returns while
    // the box is still open.
    child<QToolButton>(*row, "restoreButton")->click();
    auto* confirmation = archived->findChild<QMessageBox*>("restoreConfirmation");
    ASSERT_NE(confirmation, nullptr);
    child<QPushButton>(*confirmation, "confirmRestore")->click();
    // The prefix differs from that of the archive's toast, so an earlier message still on show
    // cannot end this wait.
    ASSERT_TRUE(waitFor([this] { return toastStartsWith("Restored repo to "); }))
        << models->archives().restoreFailure().value_or("no message").toStdString();
    EXPECT_EQ(models->toasts().current()->message, "Restored repo to " + abbreviatedPath(repo.path()) + ".");
    EXPECT_EQ(differences(digestOf(repo.path()), before), QStringList {});
    EXPECT_EQ(differences(digestOf(destination + "/repo"), before), QStringList {})
        << "the archived copy stays";

    // The badge may follow the toast, so it has a wait of its own. isVisibleTo(row) asks whether
    // the badge is hidden within its row, whatever the state of the window around it.
    ASSERT_TRUE(waitFor([&] { return child<TagCapsule>(*row, "statusBadge")->isVisibleTo(row); }));
    EXPECT_EQ(child<TagCapsule>(*row, "statusBadge")->text(), "restored just now");
    ASSERT_TRUE(models->archives().records().constFirst().restoredPath);
    EXPECT_EQ(*models->archives().records().constFirst().restoredPath, repo.path());
    saveScreenshot(*archived, "archived-page-restored");
}

TEST_F(ArchiveEndToEndTest, ACopyArchivedIntoAFolderOfTheHomeIsNoScatteredProject)
{
    models = std::make_unique<AppModels>(options());
    scanAndSelect();
    const QString drive = home.makeDir("ArchiveDrive");
    chosen = drive;
    archiveThrough("Choose Folder…");
    // Without a real copy inside the home, finding no candidates below would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(drive + "/repo/package.json"));

    // This refresh is requested after the copy exists, and waiting on its own future keeps an
    // earlier result from being taken for it.
    const QFuture<void> refreshed = models->organize().refreshAgain();
    ASSERT_TRUE(waitFor([&] { return refreshed.isFinished(); }));
    EXPECT_TRUE(models->organize().candidates().isEmpty());
    EXPECT_EQ(SidebarRow::of(SidebarSelection::Kind::organize, *models).subtitle, "Everything in place");
    const OverviewView overview(models->session(), models->simulators(), models->organize(),
        models->archives(), models->overview(), models->docker());
    EXPECT_EQ(child<OverviewTile>(overview, "Scattered projects")->content().value, "0");
    EXPECT_EQ(differences(digestOf(drive + "/repo"), before), QStringList {}) << "the copy stays whole";
}

TEST_F(ArchiveEndToEndTest, AProjectArchivedToAServerComesBackElsewhereWithItsHistory)
{
    vellumtide::test::SshServer server;
    ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
    vellumtide::test::FakeTools tools;
    server.installClient(tools);
    const vellumtide::AgentLocations locations(home.path());
    // The folder's name is derived from the project's path, which is what ties the session to this
    // project. Restoring somewhere else therefore means a different folder name, as the last two
    // checks show.
    const QString history
        = locations.claudeProjects + u'/' + vellumtide::AgentRelinker::claudeProjectKey(repo.path());
    // Written before the models are built, so that the agents' first load already finds it.
    vellumtide::test::writeLines(history + "/3f1e9c2a-7b4d-4e0f-9a51-0c2d8e6b1f47.jsonl",
        { vellumtide::test::summaryLine(), vellumtide::test::cwdLine(repo.path()) });

    models = std::make_unique<AppModels>(options());
    // The empty field is the SMB address, which a server reached over SSH has no use for.
    models->destinationsStore().setDestinations(
        { { QUuid::createUuid(), vellumtide::SavedDestination::Kind::ssh, "Test server", {}, server.user(),
            server.host(), "~/MossgateArchive" } });
    scanAndSelect();
    // The record is to count the project's agent sessions, so the archive waits until they have
    // been loaded at least once and no load is running.
    ASSERT_TRUE(
        waitFor([this] { return models->agents().generation() > 0 && !models->agents().isLoading(); }));

    archiveThrough("Test server (SSH)");
    EXPECT_EQ(models->toasts().current()->message,
        "Archived repo to " + server.user() + "@" + server.host()
            + ":~/MossgateArchive/repo. The original is in the Trash.");
    // The "~" in the saved path is the server's home, so the copy is read straight from that
    // folder, without going through ssh.
    EXPECT_EQ(differences(digestOf(server.home() + "/MossgateArchive/repo"), before), QStringList {});
    expectProjectGoneToTheTrash();
    ASSERT_EQ(models->archives().records().size(), 1);
    EXPECT_EQ(models->archives().records().constFirst().agentSessionCount, 1);

    ArchiveRecordRow* row = archivedRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(child<SymbolLabel>(*row, "locationSymbol")->symbol(), "server.rack");
    const QString elsewhere = home.makeDir("Restored");
    // The restore asks the same chooser as the archive, so its answer is replaced before the entry
    // is triggered. The project lands in a folder named repo inside it.
    chosen = elsewhere;
    child<QAction>(*child<QMenu>(*row, "restoreMenu"), "restoreElsewhere")->trigger();
    ASSERT_TRUE(waitFor([this] { return toastStartsWith("Restored repo to "); }))
        << models->archives().restoreFailure().value_or("no message").toStdString();
    EXPECT_EQ(models->toasts().current()->message,
        "Restored repo to ~/Restored/repo. Its agent history was relinked there.");
    EXPECT_EQ(differences(digestOf(elsewhere + "/repo"), before), QStringList {});
    EXPECT_FALSE(QFileInfo::exists(history));
    EXPECT_TRUE(QFileInfo::exists(
        locations.claudeProjects + u'/' + vellumtide::AgentRelinker::claudeProjectKey(elsewhere + "/repo")));
}

// Wi-Fi or the VPN off: the saved server takes the connection and never speaks. The sheet says, with no
// figure, what it waits on while ssh waits; within the bound the window says, in its own words, which
// server did not answer and that the original is untouched, and nothing is left for a later start.
TEST_F(ArchiveEndToEndTest, AServerThatNeverAnswersIsNamedAsSavedAndTheOriginalStays)
{
    vellumtide::test::SpeechlessServer server;
    ASSERT_TRUE(server.isReady());
    vellumtide::test::FakeTools tools;
    server.installClient(tools);
    AppModels::Options shortBound = options();
    // The application's run, with a bound of a few seconds rather than thirty.
    shortBound.scanDependencies.startServerArchive
        = [](const QString& folder, const vellumtide::ArchiveLocations::Ssh& to,
              vellumtide::ArchiveEventSink sink,
              vellumtide::RecordArchive record) -> std::shared_ptr<vellumtide::ArchiveService::ArchiveRun> {
        vellumtide::SSHArchiveService::Seams seams;
        // Seconds of silence that are allowed. The expected message below repeats this figure as
        // "within 4 seconds", so the two must change together.
        seams.silence = 4;
        return vellumtide::SSHArchiveService::archive(
            folder, to.user, to.host, to.basePath, std::move(sink), {}, std::move(record), seams);
    };
    models = std::make_unique<AppModels>(shortBound);
    models->destinationsStore().setDestinations(
        { { QUuid::createUuid(), vellumtide::SavedDestination::Kind::ssh, "Test server", {}, "me",
            server.host(), "~/MossgateArchive" } });
    scanAndSelect();
    QStringList waiting;
    // What the sheet shows once it has taken in each change.
    QObject::connect(
        &models->session(), &ScanSession::archiveProgressChanged, split.get(),
        [&] {
            // The queued connection runs this after the sheet's own directly connected handlers,
            // so the label already shows the new state. Texts are noted only while both sheet and
            // label are visible.
            const auto* sheet = split->findChild<QDialog*>("archiveSheet");
            const auto* status = sheet ? sheet->findChild<LineLabel*>("transferStatus") : nullptr;
            if (status && sheet->isVisible() && status->isVisibleTo(sheet)) waiting << status->text();
        },
        Qt::QueuedConnection);

    // The menu is worked by hand because archiveThrough() ends by requiring the "Archived repo to
    // " toast, and this archive has to fail.
    auto* page = split->findChild<ProjectDetailView*>();
    ASSERT_NE(page, nullptr);
    QMenu* entries = page->archiveMenu()->button()->menu();
    Q_EMIT entries->aboutToShow();
    ASSERT_TRUE(waitFor([&] { return entries->actions().size() > 1; }));
    QAction* entry = nullptr;
    for (QAction* action : entries->actions())
        if (action->text() == "Test server (SSH)") entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_TRUE(waitFor([this] { return models->session().archiveErrorMessage().has_value(); }));

    EXPECT_TRUE(waiting.contains("Connecting to 127.0.0.1…")) << waiting.join(", ").toStdString();
    const QString said
        = "Archiving repo failed: The server 127.0.0.1 did not answer within 4 seconds. Nothing "
          "was archived, and the original is untouched.";
    EXPECT_EQ(models->session().archiveErrorMessage(), said);
    auto* alert = present(split->findChild<QMessageBox*>("archiveFailedAlert"), "the alert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(), said);
    EXPECT_EQ(differences(digestOf(repo.path()), before), QStringList {});
    // CopiesInProgress objects share their records, so one made here sees a partial copy the
    // failed archive had left recorded.
    EXPECT_TRUE(vellumtide::CopiesInProgress().copies().isEmpty());
    EXPECT_TRUE(models->archives().records().isEmpty());
}

// A start that finds a partial copy on a server that does not answer: the copy stays recorded, and
// the alert, which no failed archive titles, says a later start tries again.
TEST_F(ArchiveEndToEndTest, APartialCopyOnASilentServerIsLeftForALaterStartWithoutBlame)
{
    vellumtide::test::SpeechlessServer server;
    ASSERT_TRUE(server.isReady());
    vellumtide::test::FakeTools tools;
    server.installClient(tools);
    const vellumtide::CopiesInProgress::Copy copy { "~/MossgateArchive/.repo.partial-0123456789ab", "me",
        server.host() };
    static_cast<void>(vellumtide::CopiesInProgress().add(copy)); // its owner is gone at once

    AppModels::Options starting = options();
    // Set before the models are built, since the clean-up belongs to the application's start. No
    // project is scanned in this test; the window is there only to show the alert.
    starting.archivePlatform.cleanUpInterrupted = [] { return vellumtide::CopiesInProgress().cleanUp(); };
    // The start's own bound: ssh's ten seconds for a server's first word.
    models = std::make_unique<AppModels>(starting);
    split = std::make_unique<MainSplitView>(*models, [] {});
    split->show();
    ASSERT_TRUE(waitFor([this] { return models->archives().interruptedAlert().has_value(); }));

    auto* alert = present(split->findChild<QMessageBox*>("interruptedArchivesAlert"), "the alert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Interrupted archives and restores");
    EXPECT_EQ(alert->informativeText(),
        "Could not remove the partial copy an interrupted archive left at me@127.0.0.1:~/MossgateArchive/"
        ".repo.partial-0123456789ab: The server 127.0.0.1 did not answer within 10 seconds. It is tried "
        "again at the next start.");
    // The session reports no failed archive, so the user is not told that something they just did
    // went wrong.
    EXPECT_EQ(models->session().archiveErrorMessage(), std::nullopt);
    // The record must survive unchanged, as it is what a later start needs to find the copy again.
    EXPECT_EQ(vellumtide::CopiesInProgress().copies(), QList { copy });
    alert->buttons().constFirst()->click();
    EXPECT_EQ(models->archives().interruptedAlert(), std::nullopt);
}
