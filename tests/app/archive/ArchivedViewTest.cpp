#include "archive/ArchivedView.h"

#include "app/cleanup/ScanSessionFakes.h"
#include "archive/ArchiveRecordRow.h"
#include "services/ToastCenter.h"
#include "support/RecordingOpener.h"
#include "support/ScopedTimeZone.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TagCapsule.h"

#include "archive/ArchiveCatalog.h"
#include "base/PlatformWords.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ArchiveEvents;

namespace {

// What one row shows, read from its widgets.
struct RowLook {
    QString symbol;
    QString sessions; // empty when hidden
    QString badge; // empty when hidden
    bool reveal = false;
    QString control; // "restoreButton" or "restoreToButton"
    bool enabled = false;
    QString help;
    QString location;

    // Comparing whole rows at once means that a wrong badge or tooltip fails the test even when
    // the rest of the row is right.
    bool operator==(const RowLook&) const = default;
};

// GoogleTest finds this by its name and argument type, and prints a readable row when a comparison
// fails. It has to stay in the same namespace as RowLook to be found.
void PrintTo(const RowLook& look, std::ostream* out)
{
    *out << look.symbol.toStdString() << " | " << look.sessions.toStdString() << " | "
         << look.badge.toStdString() << " | reveal " << look.reveal << " | " << look.control.toStdString()
         << " enabled " << look.enabled << " | " << look.help.toStdString() << " | "
         << look.location.toStdString();
}

// Reads the widgets by object name, so renaming one in the row breaks this helper. Visibility is
// asked relative to the row, which leaves out whether the row's own parents are on screen.
RowLook lookOf(ArchiveRecordRow& row)
{
    RowLook look;
    look.symbol = child<SymbolLabel>(row, "locationSymbol")->symbol();
    const auto* sessions = child<LineLabel>(row, "sessionsLabel");
    look.sessions = sessions->isVisibleTo(&row) ? sessions->text() : QString();
    const auto* badge = child<TagCapsule>(row, "statusBadge");
    look.badge = badge->isVisibleTo(&row) ? badge->text() : QString();
    look.reveal = child<QToolButton>(row, "revealButton")->isVisibleTo(&row);
    auto* restore = child<QToolButton>(row, "restoreButton");
    auto* restoreTo = child<QPushButton>(row, "restoreToButton");
    // When the plain restore button is hidden, the other one is taken without a look at its
    // visibility, so the result names the button that is expected to stand in its place.
    QWidget* control = restore->isVisibleTo(&row) ? static_cast<QWidget*>(restore) : restoreTo;
    look.control = control->objectName();
    look.enabled = control->isEnabled();
    look.help = control->toolTip();
    look.location = child<LineLabel>(row, "locationLine")->text();
    return look;
}

class ArchivedViewTest : public testing::Test {
protected:
    // The copy has to exist on disk before the page is shown, or its row would be marked as a
    // drive that is not connected.
    ArchivedViewTest()
    {
        copy = home.makeDir("Backups/MossgateArchive/app");
        home.writeFile("Backups/MossgateArchive/app/README.md", "hello\n");
    }

    ArchivePlatform platform()
    {
        return { {},
            [this](QWidget*, const QString& message, const QString& prompt) {
                // The question is logged before the answer is given, so a test can check the
                // wording even when the chooser is cancelled.
                asked << message + " / " + prompt;
                return chosen;
            },
            opener };
    }

    void makeModel(const QList<ArchiveRecord>& records)
    {
        // Saved first, because the model reads the catalog when it is built.
        ArchiveCatalog { catalogPath }.save(records);
        model = std::make_unique<ArchivesModel>(&toasts,
            ArchivesModel::Options {
                .catalogPath = catalogPath,
                .startRestore =
                    [this](const ArchiveRecord& record, const QString& destination, ArchiveEventSink sink) {
                        // Only the copy's description and the destination reach the fake, which is
                        // why these tests can start restores of places that do not exist.
                        return archives.starter()(
                            record.locationDescription(), destination, std::move(sink), {});
                    },
                .relink = {},
                .delay = pauses.delay(),
            });
    }

    // The page on screen with the model's look at the folders done.
    std::unique_ptr<ArchivedView> showPage()
    {
        auto page = std::make_unique<ArchivedView>(*model, platform());
        page->resize(820, 560);
        page->show();
        // The look at the folders ends some time after the page is shown, and badges and buttons
        // depend on it. With no records both sizes are zero and the wait ends at once.
        EXPECT_TRUE(settle([&] { return model->recordStates().size() == model->records().size(); }));
        // Gives the rows a turn of the event loop to take up the new states before a test reads
        // them.
        QCoreApplication::processEvents();
        return page;
    }

    // The original path is only named, not created, so the place counts as free until a test makes
    // that folder. The fixed UTC time keeps the expected dates the same from run to run.
    ArchiveRecord record(const QString& name, const ArchiveLocation& location, qint64 sessions = 0)
    {
        return { QUuid::createUuid(), name, home.filePath("Code/" + name), location,
            QDateTime(QDate(2026, 11, 3), QTime(9, 30), Qt::UTC), sessions, std::nullopt, std::nullopt };
    }

    // Declared ahead of catalogPath, whose initializer asks it for the support folder; members are
    // built in the order they are declared.
    vellumtide::test::TempHome home;
    const QString catalogPath = home.filePath(home.supportFolder() + "/archive-catalog.json");
    QString copy;
    FakeArchive archives;
    FakeDelay pauses;
    ToastCenter toasts;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    // Empty stands for a cancelled chooser, and a test sets a path to have a folder picked.
    std::optional<QString> chosen;
    QStringList asked;
    std::unique_ptr<ArchivesModel> model;
};

} // namespace

TEST_F(ArchivedViewTest, WithNothingArchivedShowsTheEmptyState)
{
    makeModel({});
    const auto page = showPage();
    // The empty state and the list take turns, so both are checked: one visible, the other not.
    EXPECT_TRUE(child<QWidget>(*page, "archivedEmptyState")->isVisible());
    EXPECT_FALSE(child<QWidget>(*page, "archivedList")->isVisible());
    EXPECT_TRUE(page->rows().isEmpty());
    saveScreenshot(*page, "archived-page-empty");
}

TEST_F(ArchivedViewTest, EachRowShowsWhereItsCopyIsAndHowItCanComeBack)
{
    const ArchiveRecord reachable = record("app", ArchiveLocations::Folder { copy });
    const ArchiveRecord unplugged
        = record("site", ArchiveLocations::Folder { "/media/bob/Unplugged/MossgateArchive/site" }, 1);
    // Nobody looks at a server's folder, so its row has no reveal button and no badge, yet its
    // restore button stays enabled.
    const ArchiveRecord server
        = record("api", ArchiveLocations::Ssh { "bob", "nas", "~/MossgateArchive" }, 1);
    // The copy's folder is missing and the project was restored, which shows that the restored
    // badge wins over "drive not connected" while the button stays disabled.
    ArchiveRecord restored = record("tool", ArchiveLocations::Folder { home.filePath("Gone/tool") }, 4);
    // Five seconds back is recent enough for the badge to read "just now" while the test runs.
    restored.restoredAt = QDateTime::currentDateTimeUtc().addSecs(-5);
    restored.restoredPath = home.filePath("Code/tool");
    ArchiveRecord taken = record("web", ArchiveLocations::Folder { copy }, 4);
    // Taking the original place turns the row's control into "restoreToButton", with a tooltip
    // that names the taken folder.
    home.makeDir("Code/web");
    makeModel({ reachable, unplugged, server, restored, taken });
    const auto page = showPage();
    ASSERT_EQ(page->rows().size(), 5);

    const QString fileManager = PlatformWords::fileManager();
    // In the order the records were saved: all five share one date, so the list does not rearrange
    // them. For the server, the folder and the name are joined into
    // "bob@nas:~/MossgateArchive/api".
    const QList<RowLook> expected {
        { "folder", {}, {}, true, "restoreButton", true, "Copy it back to ~/Code/app", copy },
        { "externaldrive", "1 agent session", "drive not connected", false, "restoreButton", false,
            "Connect the drive or share that holds this archive",
            "/media/bob/Unplugged/MossgateArchive/site" },
        { "server.rack", "1 agent session", {}, false, "restoreButton", true, "Copy it back to ~/Code/api",
            "bob@nas:~/MossgateArchive/api" },
        { "folder", "4 agent sessions", "restored just now", false, "restoreButton", false,
            "Connect the drive or share that holds this archive", home.filePath("Gone/tool") },
        { "folder", "4 agent sessions", {}, true, "restoreToButton", true,
            "~/Code/web is taken; choose another folder", copy },
    };
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lookOf(*page->rows().at(i)), expected.at(i)) << "row " << i;
    EXPECT_EQ(
        child<LineLabel>(*page->rows().constFirst(), "originLine")->text(), "from ~/Code/app · Nov 3, 2026");
    // The file manager's name differs between platforms, so the expected tooltip is put together
    // from the same words the application uses.
    EXPECT_EQ(child<QToolButton>(*page->rows().constFirst(), "revealButton")->toolTip(),
        "Show the archived copy in " + fileManager);

    child<QToolButton>(*page->rows().constFirst(), "revealButton")->click();
    EXPECT_EQ(opener->calls, QStringList { "reveal " + copy });
    saveScreenshot(*page, "archived-page-rows");
}

// Archived at 09:30 UTC on November 3: ten hours west of UTC, that was still November 2.
TEST_F(ArchivedViewTest, TheArchiveDateIsTheLocalDay)
{
    // In a POSIX zone string a positive number lies west of UTC, so 09:30 less ten hours is 23:30
    // on the day before. The zone is set before the page writes its dates.
    const vellumtide::test::ScopedTimeZone honolulu("HST10");
    makeModel({ record("app", ArchiveLocations::Folder { copy }) });
    const auto page = showPage();
    ASSERT_EQ(page->rows().size(), 1);
    EXPECT_EQ(
        child<LineLabel>(*page->rows().constFirst(), "originLine")->text(), "from ~/Code/app · Nov 2, 2026");
}

// What the copy's drive could not keep is told on its row; a drive that kept everything, and an
// archive made before lists were kept, which nobody knows of, say nothing.
TEST_F(ArchivedViewTest, ARowSaysWhatTheListBesideItsCopyKeeps)
{
    ArchiveRecord both = record("app", ArchiveLocations::Folder { copy });
    // True and 2 give "permissions and 2 symbolic links", while false and 1 below give "1 symbolic
    // link" alone, in the singular.
    both.keptBeside = vellumtide::KeptBeside { true, 2 };
    ArchiveRecord link = record("site", ArchiveLocations::Ssh { "bob", "nas", "~/MossgateArchive" });
    link.keptBeside = vellumtide::KeptBeside { false, 1 };
    ArchiveRecord kept = record("api", ArchiveLocations::Folder { copy });
    // A default value means that the drive kept everything, and the last record has no value at
    // all; both rows must hide the line.
    kept.keptBeside = vellumtide::KeptBeside {};
    makeModel({ both, link, kept, record("tool", ArchiveLocations::Folder { copy }) });
    const auto page = showPage();

    QStringList lines;
    for (ArchiveRecordRow* row : page->rows()) {
        const auto* line = child<LineLabel>(*row, "keptBesideLine");
        // A hidden line is noted as an empty string, so the list keeps one entry for each row and
        // its positions still match the records.
        lines << (line->isVisibleTo(row) ? line->text() : QString());
    }
    EXPECT_EQ(lines,
        QStringList(
            { "A list beside the copy keeps what the drive could not: permissions and 2 symbolic links",
                "A list beside the copy keeps what the drive could not: 1 symbolic link", {}, {} }));
}

TEST_F(ArchivedViewTest, RestoringToTheOriginalPlaceAsksFirst)
{
    const ArchiveRecord app = record("app", ArchiveLocations::Folder { copy }, 2);
    makeModel({ app });
    const auto page = showPage();
    auto* restore = child<QToolButton>(*page->rows().constFirst(), "restoreButton");

    restore->click();
    auto* confirmation = page->findChild<QMessageBox*>("restoreConfirmation");
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), "Restore app?");
    EXPECT_EQ(confirmation->informativeText(),
        "It is copied back to ~/Code/app. The archived copy stays where it is.");
    child<QPushButton>(*confirmation, "cancelRestore")->click();
    // Deletes the cancelled dialog now; otherwise the search after the second click could find the
    // old box instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(archives.starts.empty());

    restore->click();
    confirmation = page->findChild<QMessageBox*>("restoreConfirmation");
    ASSERT_NE(confirmation, nullptr);
    child<QPushButton>(*confirmation, "confirmRestore")->click();
    ASSERT_EQ(archives.starts.size(), 1u);
    // A restore is given the folder that will hold the project, so for Code/app it is Code.
    EXPECT_EQ(archives.starts.back().destination, home.filePath("Code"));

    ASSERT_TRUE(model->restoreProgress());
    EXPECT_EQ(model->restoreProgress()->projectName, "app");
    EXPECT_FALSE(restore->isEnabled()) << "one restore at a time";

    model->cancelRestore();
    EXPECT_TRUE(archives.starts.back().run->cancelled);
    // The button comes back only once the page has heard that the restore ended, hence the wait.
    EXPECT_TRUE(settle([&] { return restore->isEnabled(); }));
}

TEST_F(ArchivedViewTest, RestoringElsewhereGoesStraightAfterTheChooser)
{
    const ArchiveRecord app = record("app", ArchiveLocations::Folder { copy });
    ArchiveRecord web = record("web", ArchiveLocations::Folder { copy });
    // With its original place taken, web offers the button that opens the chooser directly, while
    // app reaches the same chooser through its menu.
    home.makeDir("Code/web");
    makeModel({ app, web });
    const auto page = showPage();

    auto* menu = child<QMenu>(*page->rows().at(0), "restoreMenu");
    child<QAction>(*menu, "restoreElsewhere")->trigger();
    EXPECT_EQ(asked, QStringList { "Choose the folder to restore app into / Restore Here" });
    EXPECT_TRUE(archives.starts.empty()) << "a cancelled chooser restores nothing";

    chosen = home.filePath("Elsewhere");
    child<QPushButton>(*page->rows().at(1), "restoreToButton")->click();
    ASSERT_EQ(archives.starts.size(), 1u);
    // The chosen folder is passed on as it is; the project's name is not added to it here.
    EXPECT_EQ(archives.starts.back().destination, *chosen);
    // Picking a folder already was the decision, so no second question may follow.
    EXPECT_EQ(page->findChild<QMessageBox*>("restoreConfirmation"), nullptr);
}

TEST_F(ArchivedViewTest, RemoveFromListKeepsTheCopy)
{
    const ArchiveRecord app = record("app", ArchiveLocations::Folder { copy });
    const ArchiveRecord api = record("api", ArchiveLocations::Ssh { "bob", "nas", "/srv" });
    makeModel({ app, api });
    const auto page = showPage();
    QMenu* menu = page->rows().constFirst()->makeContextMenu(); // the row's, and goes with it
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().constFirst()->text(), "Remove from List");
    menu->actions().constFirst()->trigger();
    // The row, and the menu with it, may go once the record is removed, so nothing below touches
    // the menu again.
    ASSERT_TRUE(settle([&] { return model->records().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->rows().size(), 1);
    EXPECT_EQ(model->records().constFirst().name, "api");
    EXPECT_TRUE(QFileInfo::exists(copy));
}

// A restore that failed is titled as one, never as an archive; the list's own failures are the
// archive list's.
TEST_F(ArchivedViewTest, EachFailureShowsUnderItsOwnTitle)
{
    makeModel({});
    const auto page = showPage();
    // Both failures are set together, which shows that one alert neither replaces nor hides the
    // other.
    model->setRestoreFailure("Restoring app failed: disk full");
    model->setErrorMessage("Could not save the archive list (disk full). Nothing was changed.");

    auto* restore = page->findChild<QMessageBox*>("restoreFailedAlert");
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->text(), "Restore failed");
    EXPECT_EQ(restore->informativeText(), "Restoring app failed: disk full");
    auto* list = page->findChild<QMessageBox*>("archiveAlert");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(), "Archive");
    EXPECT_EQ(list->informativeText(), "Could not save the archive list (disk full). Nothing was changed.");
    // Closing an alert clears the message behind it and no other, so the list's own failure must
    // still be there.
    restore->buttons().constFirst()->click();
    EXPECT_EQ(model->restoreFailure(), std::nullopt);
    EXPECT_TRUE(model->errorMessage().has_value());
}
