/*
 * Checks the Apps page through its widgets: what the rows, cards, sheets and alerts say, which
 * buttons are enabled, and what a click does to the model and the files. The page is built over
 * the same fixture as the model's tests and loads the model itself when shown. Widgets are found
 * by object name, so those names are part of what the page must keep. After an action that makes
 * the page change, a test handles pending events or waits for the model, and then looks for the
 * widgets again, since rows and sheets may have been replaced. A table of cases at the middle
 * covers the short label texts without a page.
 */
#include "apps/AppsView.h"

#include "AppsTesting.h"
#include "apps/AppRow.h"
#include "apps/AppTag.h"
#include "apps/BrewCard.h"
#include "apps/BrewRow.h"
#include "apps/DataItemRow.h"
#include "apps/LeftoversCard.h"
#include "apps/OrphanRow.h"
#include "apps/RemoveAppSheet.h"
#include "base/ByteCountFormatter.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"
#include "widgets/LineLabel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

using namespace mossgate;
using namespace mossgate::test;

namespace {
// Half a minute ago rather than now, so the time of use lies surely in the past when the subtitle
// is made from it.
vellumtide::InstalledApp usedJustNow()
{
    vellumtide::InstalledApp app;
    app.version = "2.1";
    app.lastUsedAt = QDateTime::currentDateTimeUtc().addSecs(-30);
    return app;
}

// Reads only labels that would show if `widget` did. Hidden ones, such as those in a collapsed row
// or a folded list, are left out, and the order found is kept, so comparing the result checks the
// order too.
QStringList texts(const QWidget& widget, const QString& objectName)
{
    QStringList found;
    for (const LineLabel* label : widget.findChildren<LineLabel*>(objectName))
        if (label->isVisibleTo(&widget)) found << label->text();
    return found;
}

// The same rule for whole rows. findChildren also returns hidden widgets, and without the check a
// count would include the rows of collapsed apps.
template <typename Row> QList<Row*> visibleRows(const QWidget& page)
{
    QList<Row*> rows;
    for (Row* row : page.findChildren<Row*>())
        if (row->isVisibleTo(&page)) rows.append(row);
    return rows;
}
} // namespace

class AppsViewTest : public AppsFixture {
protected:
    // The page holds a reference to the model. As a member of the derived class it is destroyed
    // before the fixture's model, which is the order this needs.
    std::unique_ptr<AppsView> page;

    // Nothing here calls load(): the wait below ends only because the page starts loading by
    // itself. Files and brew's answers must therefore be in place before the call, unless a test
    // wants to see them arrive later.
    void showPage()
    {
        if (!model) makeModel();
        page = std::make_unique<AppsView>(*model);
        page->resize(860, 900);
        page->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return model->hasLoaded() && !model->isLoading(); }, 30000));
        // Lets the page handle what the end of loading queued, before a test reads it.
        QCoreApplication::processEvents();
    }
};

TEST_F(AppsViewTest, LoadShowsFiguresAppsLargestFirstAndTheLeftBehindCard)
{
    writeFixture();
    showPage();

    EXPECT_EQ(texts(*page, "appName"), QStringList({ "Editor", "Viewer" }));
    EXPECT_EQ(texts(*page, "appSubtitle"),
        QStringList({ "2.1 · never opened, or not recorded", "never opened, or not recorded" }));
    QStringList captions;
    // Each figure holds several labels and its caption is the last of them.
    for (const QWidget* figure : page->findChildren<QWidget*>("headerFigure"))
        captions << figure->findChildren<LineLabel*>().last()->text();
    EXPECT_EQ(captions, QStringList({ "2 apps", "their data", "left behind" }));
    // findChild returns the first match, which is the button in the row of Editor, the largest
    // app.
    EXPECT_EQ(page->findChild<QToolButton*>("removeAppButton")->toolTip(),
        QString("Remove Editor") + QChar(0x2026));
    // Fails only if the button can be pressed while a load is running; once loading has ended,
    // either state passes.
    EXPECT_FALSE(page->findChild<QToolButton*>("reloadButton")->isEnabled() && model->isLoading());
    EXPECT_EQ(page->findChild<QWidget*>("brewCard"), nullptr);

    AppRow* editor = visibleRows<AppRow>(*page).first();
    QTest::mouseClick(editor->findChild<QToolButton*>("disclosureButton"), Qt::LeftButton);
    EXPECT_TRUE(editor->isExpanded());
    // The cache, the preferences file and the Application Support folder of Editor. Viewer has no
    // data and its row is collapsed, so it adds none.
    EXPECT_EQ(visibleRows<DataItemRow>(*page).size(), 3);
    EXPECT_TRUE(texts(*editor, "dataItemPath").contains("~/Library/Caches/org.example.editor"));
    QStringList tags;
    for (const AppTag* tag : editor->findChildren<AppTag*>())
        tags << tag->text();
    // Only the folder "Editor" is matched by name alone; the other two carry the app's identifier.
    EXPECT_EQ(tags.count("possibly related"), 1);
    EXPECT_TRUE(tags.contains("downloaded"));

    // The card lists the large entry, hides the one under 1 MB until asked.
    auto* leftovers = page->findChild<LeftoversCard*>();
    ASSERT_TRUE(leftovers->isVisibleTo(page.get()));
    // com.gone.tool has about 2 MB in three places. com.old.thing has 3000 bytes, below the limit
    // of 1 MB, and waits behind the button.
    EXPECT_EQ(texts(*leftovers, "orphanIdentifier"), QStringList({ "com.gone.tool" }));
    auto* showSmall = leftovers->findChild<QPushButton*>("showSmallEntriesButton");
    EXPECT_EQ(showSmall->text(), "Show 1 Small Entry (under 1 MB)");
    saveScreenshot(*page, "apps-page");
    QTest::mouseClick(showSmall, Qt::LeftButton);
    EXPECT_EQ(texts(*leftovers, "orphanIdentifier"), QStringList({ "com.gone.tool", "com.old.thing" }));
    // Looked up again, so the check holds whether the card renames its button or makes a new one.
    EXPECT_EQ(leftovers->findChild<QPushButton*>("showSmallEntriesButton")->text(), "Hide Small Entries");
}

TEST_F(AppsViewTest, AHomeWithoutAppsSaysSoUnderTheHeadingAndTheFirstAppReplacesTheWords)
{
    // No fixture is written, so the page loads a home with no app in it.
    showPage();

    auto* none = page->findChild<QLabel*>("noAppsText");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isVisibleTo(page.get()));
    EXPECT_EQ(none->text(), AppsView::noAppsText());
    saveScreenshot(*page, "apps-empty");

    // Goes into the Applications folder of the home itself, not into the fixture's `root`. An
    // AppImage there is an app even without a launcher.
    fill(home.filePath("Applications/Viewer-1.0.AppImage"), 300'000);
    await(model->load());
    QCoreApplication::processEvents();
    // findChild would find a hidden label too, so the text must really have been taken away.
    EXPECT_EQ(page->findChild<QLabel*>("noAppsText"), nullptr);
    EXPECT_EQ(texts(*page, "appName"), QStringList({ "Viewer" }));

    QTest::mouseClick(
        visibleRows<AppRow>(*page).last()->findChild<QToolButton*>("removeAppButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* sheet = page->findChild<RemoveAppSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->findChild<QLabel*>("sheetNoData"), nullptr);
    // An app that is no bundle is said to have its data in the home folder; for a bundle, the same
    // sentence names the Library.
    EXPECT_EQ(
        sheet->findChild<QLabel*>("sheetNoData")->text(), "Found no data of this app in your home folder.");
}

TEST_F(AppsViewTest, RemovingFromARowDisablesEveryRemoveButtonUntilTheListIsReloaded)
{
    writeFixture();
    showPage();
    // Rows are sorted largest first, so the last is Viewer, the app without data.
    AppRow* viewer = visibleRows<AppRow>(*page).last();
    QTest::mouseClick(viewer->findChild<QToolButton*>("removeAppButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* sheet = page->findChild<RemoveAppSheet*>();
    ASSERT_NE(sheet, nullptr);
    // A search that found nothing never says the app keeps nothing.
    ASSERT_NE(sheet->findChild<QLabel*>("sheetNoData"), nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("sheetNoData")->text(), "Found no data of this app in your Library.");

    QTest::mouseClick(sheet->findChild<QPushButton*>("sheetConfirmButton"), Qt::LeftButton);
    // Read right after the click, before events are handled again, so the removal is still under
    // way.
    EXPECT_TRUE(model->isRemovingApp());
    for (const QToolButton* remove : page->findChildren<QToolButton*>("removeAppButton"))
        EXPECT_FALSE(remove->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isRemovingApp(); }, 30000));

    // Checked as soon as the removal counts as ended: by then the list has to be the reloaded one,
    // with its buttons enabled again.
    EXPECT_EQ(texts(*page, "appName"), QStringList({ "Editor" }));
    EXPECT_TRUE(page->findChild<QToolButton*>("removeAppButton")->isEnabled());
    EXPECT_EQ(trashContents(), QStringList({ "Viewer.app" }));
    EXPECT_TRUE(toast().startsWith("Viewer moved to the Trash, ")) << toast().toStdString();
    EXPECT_EQ(page->findChild<RemoveAppSheet*>(), nullptr);
}

TEST_F(AppsViewTest, TickingLeftBehindDataAsksBeforeMovingAndCancelMovesNothing)
{
    writeFixture();
    showPage();
    auto* leftovers = page->findChild<LeftoversCard*>();
    auto* move = leftovers->findChild<QPushButton*>("moveLeftoversButton");
    EXPECT_EQ(texts(*leftovers, "leftoversSelectedLabel"), QStringList({ "Nothing selected" }));
    EXPECT_FALSE(move->isEnabled());

    // The first box belongs to com.gone.tool, the only entry shown while the small one is hidden.
    leftovers->findChild<QCheckBox*>("orphanCheckBox")->click();
    EXPECT_EQ(model->selectedLeftoverIDs(), QSet<QString>({ "com.gone.tool" }));
    EXPECT_TRUE(leftovers->findChild<QCheckBox*>("orphanCheckBox")->isChecked());
    // One tick stands for the three places of the identifier, and the button counts places, not
    // ticks.
    EXPECT_EQ(move->text(), "Move 3 Items to Trash") << "the identifier's three places go";
    // The scripted alert answers with the button of this index. Here 0 cancels, while 1 goes ahead
    // in the tests below.
    alerts->answer = 0;
    QTest::mouseClick(move, Qt::LeftButton);

    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.first().message, "Move left-behind data to the Trash?");
    EXPECT_TRUE(alerts->shown.first().informativeText.startsWith("3 left-behind items, "));
    EXPECT_TRUE(trashContents().isEmpty());
    // Cancelling keeps the tick, so the user can ask again without choosing anew.
    EXPECT_EQ(model->selectedLeftoverIDs().size(), 1);
}

TEST_F(AppsViewTest, TheButtonTheQuestionAndTheToastCountTheSameLeftBehindItems)
{
    writeFixture();
    showPage();
    auto* leftovers = page->findChild<LeftoversCard*>();
    leftovers->findChild<QCheckBox*>("orphanCheckBox")->click();
    // Taken before the move, which empties the selection. The label, the question and the toast
    // are all compared with this one text.
    const QString bytes = vellumtide::ByteCountFormatter::string(model->selectedLeftoverBytes());
    auto* move = leftovers->findChild<QPushButton*>("moveLeftoversButton");
    EXPECT_EQ(move->text(), "Move 3 Items to Trash");
    EXPECT_EQ(texts(*leftovers, "leftoversSelectedLabel"), QStringList({ "Selected " + bytes }));
    alerts->answer = 1;
    QTest::mouseClick(move, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isRemovingLeftovers(); }, 30000));

    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.first().informativeText,
        "3 left-behind items, " + bytes + ". You can put anything back from the Trash.");
    EXPECT_EQ(toast(), "Moved 3 left-behind items (" + bytes + ") to the Trash.");
    // Two of the three items are folders called com.gone.tool, from Caches and Application
    // Support. Both must arrive as entries of their own, so entries are counted and not names.
    EXPECT_EQ(trashContents().size(), 3);
}

// Ticks come quicker than moves: the button and the selected figure follow each one, and a tick made while
// a move runs is the user's next choice, kept once the move has ended.
TEST_F(AppsViewTest, EveryTickIsCountedAtOnceAndATickDuringAMoveStays)
{
    writeFixture();
    showPage();
    auto* leftovers = page->findChild<LeftoversCard*>();
    // com.old.thing is a small entry and has no visible row to tick until the card is unfolded.
    QTest::mouseClick(leftovers->findChild<QPushButton*>("showSmallEntriesButton"), Qt::LeftButton);
    // Searches the rows at every call instead of keeping pointers, as a tick may make the card
    // build its rows again.
    const auto tick = [&](const QString& id) {
        for (OrphanRow* row : leftovers->findChildren<OrphanRow*>())
            if (row->isVisibleTo(leftovers) && row->orphan().bundleIdentifier == id)
                return row->findChild<QCheckBox*>("orphanCheckBox")->click();
        ADD_FAILURE() << "no row of " << id.toStdString();
    };
    const auto bytesOf = [&](const QString& id) {
        for (const vellumtide::OrphanedAppData& orphan : model->inventory().orphans)
            if (orphan.bundleIdentifier == id) return orphan.totalBytes();
        // No real size is negative, so an entry that is missing can't pass for an empty one.
        return qint64(-1);
    };
    const qint64 gone = bytesOf("com.gone.tool");
    const qint64 old = bytesOf("com.old.thing");
    auto* move = leftovers->findChild<QPushButton*>("moveLeftoversButton");
    // Zero bytes stands for an empty selection, which has words of its own instead of a size.
    const auto shows = [&](const char* button, qint64 bytes) {
        EXPECT_EQ(move->text(), button);
        EXPECT_EQ(texts(*leftovers, "leftoversSelectedLabel"),
            QStringList { bytes == 0 ? QString("Nothing selected")
                                     : "Selected " + vellumtide::ByteCountFormatter::string(bytes) });
    };
    struct Step {
        const char* id;
        const char* button;
        qint64 bytes;
    };
    // com.gone.tool counts 3 items and com.old.thing 1, so ticking and unticking in turn gives 3,
    // 3 + 1 = 4, 4 - 3 = 1, 0 and 3 again. The last step leaves com.gone.tool ticked for the move
    // below.
    for (const Step& step : { Step { "com.gone.tool", "Move 3 Items to Trash", gone },
             Step { "com.old.thing", "Move 4 Items to Trash", gone + old },
             Step { "com.gone.tool", "Move 1 Item to Trash", old },
             Step { "com.old.thing", "Move to Trash", 0 },
             Step { "com.gone.tool", "Move 3 Items to Trash", gone } }) {
        // Names the entry in a failure message, since all the steps share the same checks.
        SCOPED_TRACE(step.id);
        tick(step.id);
        shows(step.button, step.bytes);
    }

    alerts->answer = 1;
    QTest::mouseClick(move, Qt::LeftButton);
    // No event has been handled since the click, so the move can't have ended yet. The next tick
    // is only worth testing if it falls within the move.
    ASSERT_TRUE(model->isRemovingLeftovers());
    tick("com.old.thing");
    // There is a new selection, but a second move must not start beside the first.
    EXPECT_FALSE(move->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isRemovingLeftovers(); }, 30000));

    // The late tick was not added to the running move: only the three items of com.gone.tool went.
    EXPECT_EQ(trashContents().size(), 3);
    // When the move ends, it clears the ticks it acted on and leaves the one made meanwhile.
    EXPECT_EQ(model->selectedLeftoverIDs(), QSet<QString>({ "com.old.thing" }));
    shows("Move 1 Item to Trash", old);
    EXPECT_TRUE(move->isEnabled());
}

TEST_F(AppsViewTest, ARefusalNamesWhatIsRunningAndIsNoFailure)
{
    writeFixture();
    showPage();
    beginRemovalWhileRunning("Editor");
    QCoreApplication::processEvents();

    // Refusals and failures have alerts of their own. A refusal tried nothing, so the alert for
    // failures must not appear.
    EXPECT_EQ(page->findChild<QMessageBox*>("failuresAlert"), nullptr);
    auto* alert = page->findChild<QMessageBox*>("refusalAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Nothing was removed");
    EXPECT_EQ(alert->informativeText(), "Editor is running. Quit it first.");
    // Closing the alert has to reach the model as well; otherwise the refusal would still be set
    // after the user has read it.
    alert->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->refusal());
}

// Adds the fake brew to the page's fixture. It exists before the page makes its model, so that
// model finds Homebrew installed.
class AppsSheetTest : public AppsViewTest {
protected:
    TestBrew brew { tools };

    // Gives null when the removal was refused and no sheet opened, which callers check first. A
    // sheet opened earlier has to be closed before the next call, as findChild would return
    // whichever comes first.
    RemoveAppSheet* openSheet(const QString& name)
    {
        model->beginRemoval(app(name));
        QCoreApplication::processEvents();
        return page->findChild<RemoveAppSheet*>();
    }
};

TEST_F(AppsSheetTest, CaskAndTrashSheetsSayHowTheAppGoesAndNeitherConfirmsOnReturn)
{
    writeFixture();
    // The fake brew lists this bundle as its cask "firefox", so the app goes by Homebrew and not
    // to the Trash.
    bundle("Firefox", "org.mozilla.firefox", 100'000);
    showPage();

    RemoveAppSheet* cask = openSheet("Firefox");
    ASSERT_NE(cask, nullptr);
    EXPECT_EQ(cask->findChild<QPushButton*>("sheetConfirmButton")->text(), "Uninstall");
    EXPECT_EQ(cask->findChild<QLabel*>("sheetExplanation")->text(),
        "Homebrew installed this app, so Homebrew uninstalls it (brew uninstall --cask firefox). The data "
        "you "
        "tick below goes to the Trash.");
    ASSERT_NE(cask->findChild<QLabel*>("sheetNoData"), nullptr);
    EXPECT_EQ(cask->findChild<QLabel*>("sheetNoData")->text(), "Found no data of this app in your Library.");
    // The platform is passed in, so the wording for macOS is checked wherever the test runs. That
    // one states there is no data, while the sheet above only says none was found.
    EXPECT_EQ(RemoveAppSheet::noDataText(
                  model->inventory().apps.first(), vellumtide::PlatformWords::Platform::macOS),
        "This app keeps no data in your Library.");
    saveScreenshot(*cask, "remove-sheet-cask");
    QTest::keyClick(cask, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->removing());

    RemoveAppSheet* trash = openSheet("Editor");
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->findChild<QPushButton*>("sheetConfirmButton")->text(), "Move to Trash");
    QList<QCheckBox*> checks = trash->findChildren<QCheckBox*>("sheetDataCheckBox");
    ASSERT_EQ(checks.size(), 3);
    // Of the three boxes, the cache is ticked, the preferences file is free to tick, and the
    // folder matched by name alone is disabled.
    EXPECT_EQ(std::count_if(checks.begin(), checks.end(), [](QCheckBox* c) { return c->isChecked(); }), 1);
    EXPECT_EQ(std::count_if(checks.begin(), checks.end(), [](QCheckBox* c) { return !c->isEnabled(); }), 1);
    // Compares both ways: Cancel must be the default button and no other button may be.
    for (QPushButton* button : trash->findChildren<QPushButton*>())
        EXPECT_EQ(button->isDefault(), button->objectName() == "sheetCancelButton")
            << button->text().toStdString();
    saveScreenshot(*trash, "remove-sheet-trash");
    // Return presses Cancel, the default button: nothing goes.
    QTest::keyClick(trash, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->isRemovingApp());
    EXPECT_FALSE(model->removing());
    EXPECT_TRUE(trashContents().isEmpty());
}

TEST_F(AppsSheetTest, HomebrewCardStreamsAnUpgradeAndOffersThePasswordCommand)
{
    // There is no go-ahead file for either name yet, so alpha's upgrade will hold at its first
    // line until the test releases it.
    brew.outdatedFormulae({ "alpha", "needs-password" });
    showPage();
    auto* card = page->findChild<BrewCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(texts(*card, "brewStatus"), QStringList({ "2 updates available" }));
    EXPECT_EQ(texts(*card, "brewName"), QStringList({ "alpha", "needs-password" }));

    QList<BrewRow*> rows = visibleRows<BrewRow>(*card);
    QTest::mouseClick(rows.first()->findChild<QPushButton*>("updateButton"), Qt::LeftButton);
    // The fake prints this line before it starts waiting, so it stays on the card while the next
    // checks are made.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return texts(*card, "brewProgressLine") == QStringList({ "==> Upgrading alpha" }); }, 10000));
    // While one upgrade runs, neither a check nor another upgrade may start.
    EXPECT_FALSE(card->findChild<QPushButton*>("checkForUpdatesButton")->isEnabled());
    EXPECT_FALSE(rows.last()->findChild<QPushButton*>("updateButton")->isEnabled());
    saveScreenshot(*page, "apps-homebrew-streaming");
    brew.goAhead("alpha");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isBrewBusy(); }, 10000));

    // Released before the click this time: only the outcome matters, so the upgrade need not
    // pause.
    brew.goAhead("needs-password");
    QTest::mouseClick(rows.last()->findChild<QPushButton*>("updateButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isBrewBusy(); }, 10000));
    QCoreApplication::processEvents();
    // Fetched again, as the end of an upgrade may have given the card new rows.
    rows = visibleRows<BrewRow>(*card);
    EXPECT_TRUE(rows.first()->findChild<QWidget*>("updatedLabel")->isVisibleTo(rows.first()));
    auto* copy = rows.last()->findChild<QPushButton*>("copyCommandButton");
    ASSERT_TRUE(copy->isVisibleTo(rows.last()));
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model->needsTerminal().value("formula:needs-password"));
    // alpha is done and needs-password can only go on in Terminal, so there is nothing left for
    // updating all.
    EXPECT_FALSE(card->findChild<QPushButton*>("updateAllButton")->isEnabled());
}

namespace {
// One row of the label table: a readable name, which becomes part of the test's name, the call
// that makes the text, and the text expected.
struct AppsLabelCase {
    const char* name;
    // Called when the case runs: the texts rely on formatters that exist only once the program runs.
    QString (*actual)();
    const char* expected;
};

class AppsLabelTest : public ::testing::TestWithParam<AppsLabelCase> { };
} // namespace

TEST_P(AppsLabelTest, ReadsAsThePageShowsIt)
{
    // QString reads the expected text as UTF-8, which keeps the middle dot in the subtitle intact.
    EXPECT_EQ(GetParam().actual(), QString(GetParam().expected));
}

// Where a wording depends on the platform, most cases name it, so both variants are checked on any
// system. The case "one item" compares only what comes before the first comma, which leaves the
// size and the rest of the question out.
INSTANTIATE_TEST_SUITE_P(Labels, AppsLabelTest,
    ::testing::Values(AppsLabelCase { "downloaded tag",
                          [] { return AppRow::sourceTag(vellumtide::AppSource::other); }, "downloaded" },
        AppsLabelCase {
            "store tag", [] { return AppRow::sourceTag(vellumtide::AppSource::appStore); }, "App Store" },
        AppsLabelCase { "web storage",
            [] { return DataItemRow::kindLabel(vellumtide::AppDataItem::Kind::httpStorages); },
            "Web storage" },
        AppsLabelCase { "container",
            [] {
                return DataItemRow::kindLabel(
                    vellumtide::AppDataItem::Kind::containers, vellumtide::PlatformWords::Platform::macOS);
            },
            "Container" },
        AppsLabelCase { "sandbox in the home folder",
            [] {
                // The same kind as in the case before, yet called "Sandbox" here and "Container"
                // on macOS.
                return DataItemRow::kindLabel(vellumtide::AppDataItem::Kind::containers,
                    vellumtide::PlatformWords::Platform::freedesktop);
            },
            "Sandbox" },
        AppsLabelCase { "settings in the home folder",
            [] {
                return DataItemRow::kindLabel(vellumtide::AppDataItem::Kind::preferences,
                    vellumtide::PlatformWords::Platform::freedesktop);
            },
            "Settings" },
        AppsLabelCase { "saved state",
            [] { return DataItemRow::kindLabel(vellumtide::AppDataItem::Kind::savedState); },
            "Saved window state" },
        AppsLabelCase { "one location",
            [] { return OrphanRow::countLine(1, vellumtide::PlatformWords::Platform::macOS); },
            "1 location in your Library" },
        AppsLabelCase { "two locations",
            [] { return OrphanRow::countLine(2, vellumtide::PlatformWords::Platform::macOS); },
            "2 locations in your Library" },
        AppsLabelCase { "two locations in the home folder",
            [] { return OrphanRow::countLine(2, vellumtide::PlatformWords::Platform::freedesktop); },
            "2 locations in your home folder" },
        AppsLabelCase { "one app", [] { return AppsModel::appCount(1); }, "1 app" },
        AppsLabelCase { "nothing to move", [] { return LeftoversCard::moveLabel(0); }, "Move to Trash" },
        AppsLabelCase { "one to move", [] { return LeftoversCard::moveLabel(1); }, "Move 1 Item to Trash" },
        AppsLabelCase {
            "three to move", [] { return LeftoversCard::moveLabel(3); }, "Move 3 Items to Trash" },
        AppsLabelCase { "two small", [] { return LeftoversCard::showSmallLabel(2); },
            "Show 2 Small Entries (under 1 MB)" },
        AppsLabelCase { "one item",
            [] { return LeftoversCard::confirmationMessage(1, 0).section(',', 0, 0); },
            "1 left-behind item" },
        AppsLabelCase {
            "version and use", [] { return AppRow::subtitle(usedJustNow()); }, "2.1 · opened just now" }),
    [](const ::testing::TestParamInfo<AppsLabelCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the spaces of
        // the readable name can't stay.
        return vellumtide::test::caseName(info.param.name);
    });

TEST_F(AppsViewTest, LinuxHomeShowsFlatpaksAndHomeAppsWithTheirDataAndHowEachGoes)
{
    writeLinuxFixture();
    showPage();

    // Largest first counts an app together with its data. Notes has 900'000 bytes and a sandbox of
    // 2'500'000, 3.4 MB in all, which puts it below Paint with 4 MB and above Studio with 3 MB,
    // although Editor's program alone, at 1.2 MB, is larger than that of Notes.
    EXPECT_EQ(texts(*page, "appName"), QStringList({ "Paint", "Notes", "Studio", "Editor", "Viewer" }));
    // The versions of the two AppImages come from their file names: "Editor-2.1-x86_64.AppImage"
    // gives 2.1. Paint and Studio have none, so their lines start with the next part. Only the
    // Flatpaks say for whom they are installed.
    EXPECT_EQ(texts(*page, "appSubtitle"),
        QStringList({ "for all users · never opened, or not recorded",
            "3.2 · for you only · never opened, or not recorded", "never opened, or not recorded",
            "2.1 · never opened, or not recorded", "1.0 · never opened, or not recorded" }));
    QStringList tags;
    for (const AppTag* tag : page->findChildren<AppTag*>("sourceTag"))
        tags << tag->text();
    EXPECT_EQ(tags, QStringList({ "Flatpak", "Flatpak", "in your home", "in your home", "in your home" }));
    auto* note = page->findChild<QLabel*>("systemPackagesNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), AppsView::systemPackagesNote());
    // Opens just the rows that have data, so that their paths become visible and texts() picks
    // them up.
    for (AppRow* row : visibleRows<AppRow>(*page))
        if (!row->app().data.isEmpty())
            QTest::mouseClick(row->findChild<QToolButton*>("disclosureButton"), Qt::LeftButton);
    const QStringList paths = texts(*page, "dataItemPath");
    for (const char* path : { "~/.var/app/org.example.Notes", "~/.config/org.example.Editor",
             "~/.cache/org.example.Editor", "~/.local/share/Editor" })
        EXPECT_TRUE(paths.contains(path)) << path;
    // The sandbox and the settings of the removed Flatpak share one identifier and make one entry,
    // large enough to be listed at once.
    EXPECT_EQ(
        texts(*page->findChild<LeftoversCard*>(), "orphanIdentifier"), QStringList({ "org.gone.Game" }));
    page->resize(860, 1100);
    saveScreenshot(*page, "apps-linux");

    model->beginRemoval(app("Notes"));
    QCoreApplication::processEvents();
    auto* flatpakSheet = page->findChild<RemoveAppSheet*>();
    ASSERT_NE(flatpakSheet, nullptr);
    EXPECT_EQ(flatpakSheet->findChild<QPushButton*>("sheetConfirmButton")->text(), "Uninstall");
    // The command shown carries --user, because Notes is in the user's own installation.
    EXPECT_EQ(flatpakSheet->findChild<QLabel*>("sheetExplanation")->text(),
        "Flatpak installed this app, so Flatpak uninstalls it (flatpak uninstall --user org.example.Notes). "
        "The "
        "data you tick below goes to the Trash.");
    saveScreenshot(*flatpakSheet, "remove-sheet-flatpak");
    // Each sheet is closed before the next removal begins, so the lookups below find the new one.
    QTest::keyClick(flatpakSheet, Qt::Key_Escape);
    QCoreApplication::processEvents();

    model->beginRemoval(app("Studio"));
    QCoreApplication::processEvents();
    auto* folderSheet = page->findChild<RemoveAppSheet*>();
    ASSERT_NE(folderSheet, nullptr);
    // Studio has a folder to itself, so the whole folder goes, and with it the launcher and the
    // link that point into it.
    EXPECT_EQ(folderSheet->findChild<QLabel*>("sheetExplanation")->text(),
        "The app's folder ~/.local/opt/Studio, its launcher, its link in ~/.local/bin and the data you tick "
        "below go to the Trash, so you can put them back.");
    QTest::keyClick(folderSheet, Qt::Key_Escape);
    QCoreApplication::processEvents();

    model->beginRemoval(app("Editor"));
    QCoreApplication::processEvents();
    auto* homeSheet = page->findChild<RemoveAppSheet*>();
    ASSERT_NE(homeSheet, nullptr);
    EXPECT_EQ(homeSheet->findChild<QPushButton*>("sheetConfirmButton")->text(), "Move to Trash");
    // An AppImage is a single file, so the text names a program instead of a folder, and Editor
    // has no link to mention.
    EXPECT_EQ(homeSheet->findChild<QLabel*>("sheetExplanation")->text(),
        "The app's program ~/Applications/Editor-2.1-x86_64.AppImage, its launcher and the data you tick "
        "below go to the Trash, so you can put them back.");
    saveScreenshot(*homeSheet, "remove-sheet-home");
    QTest::mouseClick(homeSheet->findChild<QPushButton*>("sheetConfirmButton"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !model->isRemovingApp(); }, 30000));
    // One folder of three: the cache. The settings start unticked, and ~/.local/share/Editor
    // matches only by name.
    EXPECT_TRUE(toast().startsWith("Editor moved to the Trash with 1 data folder, "))
        << toast().toStdString();
    EXPECT_EQ(texts(*page, "appName"), QStringList({ "Paint", "Notes", "Studio", "Viewer" }));
    saveScreenshot(*page, "apps-linux-after-removal");
}

TEST_F(AppsViewTest, AnAppWithoutAFolderOfItsOwnSaysOnlyItsProgramGoesAndWhatStays)
{
    // Notes' program in a bin of several programs; Paint's own folder, where the user saved a document, and
    // its cache, which the user keeps in git.
    fill(home.filePath("opt/bin/notes"), 2000);
    // A second program in the folder is what makes opt/bin shared, so removing Notes must leave
    // the folder alone.
    fill(home.filePath("opt/bin/backup-my-photos"), 2000);
    fill(home.filePath("opt/paint/paint"), 2000);
    fill(home.filePath("opt/paint/lib/libpaint.so"), 2000);
    // The document keeps opt/paint from going as a whole, and the page has to name it as the
    // reason.
    fill(home.filePath("opt/paint/Portrait.pdf"), 2000);
    fill(home.filePath(".cache/paint/.git/HEAD"), 2000);
    const std::pair<const char*, const char*> launchers[] { { "Notes", "opt/bin/notes" },
        { "Paint", "opt/paint/paint" } };
    // Each launcher is named after the last part of its program's path, so opt/bin/notes gets
    // notes.desktop. Its Exec line with the full path is what ties the app to its program.
    for (const auto& [name, program] : launchers)
        home.writeFile(".local/share/applications/" + QString(program).section('/', -1) + ".desktop",
            QByteArray("[Desktop Entry]\nType=Application\nName=") + name
                + "\nExec=" + home.filePath(program).toUtf8() + "\n");
    showPage();

    // The page itself already says that only the program goes, before any sheet is opened, and
    // gives a different reason for each of the two folders.
    EXPECT_EQ(texts(*page, "appSubtitle"),
        QStringList({ "only its program: ~/opt/paint stays, it may hold your files (Portrait.pdf) · never "
                      "opened, or not recorded",
            "only its program: ~/opt/bin stays · never opened, or not recorded" }));
    // The second half of each text tells why the folder stays. Only for Paint does it ask the user
    // to finish by hand, since the rest of its folder belongs to that one app.
    const struct {
        const char* app;
        const char* explanation;
    } sheets[] {
        { "Notes",
            "The app's program ~/opt/bin/notes, its launcher and the data you tick below go to the Trash, so "
            "you can put them back. ~/opt/bin is not a folder of Notes alone, so it stays." },
        { "Paint",
            "The app's program ~/opt/paint/paint, its launcher and the data you tick below go to the Trash, "
            "so you can put them back. ~/opt/paint stays: it may hold your files (Portrait.pdf). Keep what "
            "is "
            "yours, then remove what is left of Paint there by hand." },
    };
    for (const auto& row : sheets) {
        model->beginRemoval(app(row.app));
        QCoreApplication::processEvents();
        auto* sheet = page->findChild<RemoveAppSheet*>();
        ASSERT_NE(sheet, nullptr) << row.app;
        EXPECT_EQ(sheet->findChild<QLabel*>("sheetExplanation")->text(), row.explanation);
        // Of the two apps only Paint has data, so only its sheet has a box and a tag to look at.
        if (QString(row.app) == "Paint") {
            // Its cache is a repository of the user's: named so, and not ticked although caches are.
            auto* tag = sheet->findChild<AppTag*>("dataItemContentTag");
            ASSERT_NE(tag, nullptr);
            EXPECT_EQ(tag->text(), "git repository");
            auto* check = sheet->findChild<QCheckBox*>("sheetDataCheckBox");
            ASSERT_NE(check, nullptr);
            // The box can still be ticked: the repository changes what is chosen at first, not
            // what the user may choose.
            EXPECT_TRUE(check->isEnabled());
            EXPECT_FALSE(check->isChecked());
        }
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

// The sheet's words follow what its rows are: where a cache is ticked it says so; where only the app's name
// matches, nothing is ticked and it never says a cache is; a game's saves in an engine's data are named.
TEST_F(AppsSheetTest, TheSheetSaysWhatIsTickedAndNamesTheUsersFilesInAnAppsData)
{
    // Puts a program into the home's Applications folder and writes its launcher, whose file name
    // is the app's name without spaces and in lower case: "Godot Engine" gives
    // godotengine-app.desktop. The window class is written only when there is one.
    const auto homeApp = [this](const QString& program, const QString& name, const QString& windowClass) {
        fill(home.filePath("Applications/" + program), 30'000);
        home.writeFile(".local/share/applications/" + QString(name).remove(' ').toLower() + "-app.desktop",
            ("[Desktop Entry]\nType=Application\nName=" + name
                + "\nExec=" + home.filePath("Applications/" + program) + "\n"
                + (windowClass.isEmpty() ? QString() : "StartupWMClass=" + windowClass + "\n"))
                .toUtf8());
    };
    // The launcher gives the window class "Godot", and the folders called godot count as the app's
    // own, although the app is named "Godot Engine".
    homeApp("Godot_v4.2.1-stable_linux.x86_64", "Godot Engine", "Godot");
    fill(home.filePath(".cache/godot/thumb.png"), 4000);
    // A saved game under app_userdata is the user's work inside the engine's data, which the sheet
    // has to point out.
    fill(home.filePath(".local/share/godot/app_userdata/Dungeon/savegame.save"), 100);
    // Without a window class, the name is all that links ~/.config/Sketch to this app, so the
    // folder may not be ticked.
    homeApp("Sketch-2.0.AppImage", "Sketch", {});
    fill(home.filePath(".config/Sketch/settings.json"), 3000);
    showPage();

    // Two folders are called godot, one in .cache and one in .local/share. A single "godot" in
    // `ticked` means that only one of them may start ticked.
    const struct {
        const char* app;
        const char* advice;
        QStringList ticked;
    } sheets[] {
        { "Godot Engine",
            "Caches are ticked. Settings, data folders and Flatpak sandboxes can hold your documents or "
            "choices, so they are not.",
            { "godot" } },
        { "Sketch",
            "Only the names of these match the app, so they may be another program's and stay. Remove them "
            "by hand if they are its.",
            {} },
    };
    for (const auto& row : sheets) {
        RemoveAppSheet* sheet = openSheet(row.app);
        ASSERT_NE(sheet, nullptr) << row.app;
        // Data was found for both apps, if only by name for Sketch, so the sentence about finding
        // none must be absent.
        EXPECT_EQ(sheet->findChild<QLabel*>("sheetNoData"), nullptr) << row.app;
        ASSERT_NE(sheet->findChild<QLabel*>("sheetAdvice"), nullptr) << row.app;
        EXPECT_EQ(sheet->findChild<QLabel*>("sheetAdvice")->text(), row.advice);
        QStringList ticked;
        // A box has no text of its own here; the item's name is in the first label of the row
        // around it.
        for (const QCheckBox* check : sheet->findChildren<QCheckBox*>("sheetDataCheckBox"))
            if (check->isChecked()) ticked.append(check->parentWidget()->findChild<LineLabel*>()->text());
        EXPECT_EQ(ticked, row.ticked) << row.app;
        if (QString(row.app) == "Godot Engine") {
            auto* tag = sheet->findChild<AppTag*>("dataItemContentTag");
            ASSERT_NE(tag, nullptr);
            EXPECT_EQ(tag->text(), "your files");
            saveScreenshot(*sheet, "apps-remove-sheet-users-files");
        }
        // Escape ends the removal without moving anything, so the second app starts from the same
        // files and a page without a sheet.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}
