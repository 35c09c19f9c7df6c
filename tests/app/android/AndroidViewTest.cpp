/*
 * Tests the Android page from its texts up to a whole removal. Two parameterised suites check the
 * labels of system images and the titles of components as plain functions. The page tests arrange
 * files, processes or removal steps on the fixture first, then call open(), which builds model and
 * view and waits for the first load. From there they click real widgets found by object name and
 * compare what the page shows with the model, the toast, the opener's calls and the files on disk.
 */
#include "android/AndroidView.h"

#include "android/AndroidNames.h"
#include "android/AndroidRow.h"
#include "android/ComponentRow.h"
#include "android/ConfirmAndroidRemoveSheet.h"
#include "app/android/AndroidTesting.h"
#include "app/cleanup/CleanupViewTesting.h"
#include "widgets/LineLabel.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"
#include "base/UserDefaults.h"
#include "scan/HomeMap.h"
#include "support/TestNames.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::test::AndroidHome;
using vellumtide::test::RunningProcess;
namespace ByteCountFormatter = vellumtide::ByteCountFormatter;

namespace {

// A path and the label expected for it, where nullopt means that the path yields no label.
struct LabelCase {
    const char* path;
    std::optional<QString> label;
};

class SystemImageLabelTest : public testing::TestWithParam<LabelCase> { };

TEST_P(SystemImageLabelTest, ReadsTheFolders)
{
    EXPECT_EQ(systemImageLabel(QLatin1String(GetParam().path)), GetParam().label);
}

// The three folders after system-images are read as version, variant and ABI. A "default" variant
// is left out, an unknown one such as google_atd is shown with spaces for underscores, and folders
// after the ABI are ignored. When system-images occurs twice the later one counts, so the path
// through "old" gives Tiramisu. A missing ABI or no system-images folder gives no label.
INSTANTIATE_TEST_SUITE_P(Folders, SystemImageLabelTest,
    testing::Values(LabelCase { "/sdk/system-images/android-34/google_apis/arm64-v8a",
                        "Android 34 · Google APIs (arm64-v8a)" },
        LabelCase { "/sdk/system-images/android-33/default/x86_64", "Android 33 (x86_64)" },
        LabelCase { "/sdk/system-images/android-35/google_atd/x86_64", "Android 35 · google atd (x86_64)" },
        LabelCase { "/sdk/system-images/android-34/google_apis_playstore/x86_64",
            "Android 34 · Google Play (x86_64)" },
        LabelCase { "/sdk/system-images/android-34/android-tv/x86", "Android 34 · Android TV (x86)" },
        LabelCase { "/sdk/system-images/android-34/google-tv/x86", "Android 34 · Google TV (x86)" },
        LabelCase { "/sdk/system-images/android-30/android-wear/x86", "Android 30 · Wear OS (x86)" },
        LabelCase { "/sdk/system-images/android-33/android-automotive-playstore/x86_64/extra",
            "Android 33 · Automotive (x86_64)" },
        LabelCase { "/system-images/old/system-images/Tiramisu/default/arm64", "Tiramisu (arm64)" },
        LabelCase { "/sdk/system-images/android-34/google_apis", std::nullopt },
        LabelCase { "/sdk/images/android-34/google_apis/x86", std::nullopt }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.path); });

// The name goes into the test's own name, title is the expected result, and the fields between
// them are the input.
struct ComponentTitleCase {
    const char* name;
    vellumtide::AndroidComponentKind kind;
    const char* displayName;
    std::optional<QString> version;
    const char* title;
};

class ComponentTitleTest : public testing::TestWithParam<ComponentTitleCase> { };

TEST_P(ComponentTitleTest, TellsSideBySideRowsApart)
{
    vellumtide::AndroidComponent component;
    component.kind = GetParam().kind;
    component.displayName = QLatin1String(GetParam().displayName);
    component.version = GetParam().version;
    component.url = QStringLiteral("/sdk/ndk/") + GetParam().version.value_or(QString());
    EXPECT_EQ(ComponentRow::title(component), QLatin1String(GetParam().title));
}

using Kind = vellumtide::AndroidComponentKind;
// An NDK gets its version appended when the display name lacks it: "Android NDK" becomes "Android
// NDK 26.1.10909125", while "NDK 25.2.9519653" is not given the number twice. The emulator has a
// version as well and keeps its plain name.
INSTANTIATE_TEST_SUITE_P(Components, ComponentTitleTest,
    testing::Values(ComponentTitleCase { "ndk_named_alike", Kind::ndk, "Android NDK", "26.1.10909125",
                        "Android NDK 26.1.10909125" },
        ComponentTitleCase {
            "ndk_named_with_version", Kind::ndk, "NDK 25.2.9519653", "25.2.9519653", "NDK 25.2.9519653" },
        ComponentTitleCase { "ndk_without_version", Kind::ndk, "Android NDK", std::nullopt, "Android NDK" },
        ComponentTitleCase { "other_kinds_keep_their_name", Kind::emulator, "Android Emulator", "34.1.9",
            "Android Emulator" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// The page over a model of its own on the fixture home.
class AndroidViewTest : public AndroidFixture {
protected:
    // Arrange the home, the running processes and the steps before calling this, since the first
    // load reads them. Nothing here calls load(): the view sets it going, and the wait ends once
    // that load is over.
    void open(const QStringList& arguments = {})
    {
        model = makeModel(arguments);
        view = std::make_unique<AndroidView>(*model);
        view->resize(900, 1400);
        view->show();
        ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isLoading(); }));
    }

    // Looks a row up by its shown title, so "Pixel 8" and not the AVD name "Pixel_8". Look it up
    // again after a reload instead of keeping the pointer.
    AndroidRow* row(const QString& title) const
    {
        for (AndroidRow* row : view->rows())
            if (row->title() == title) return row;
        return mossgate::test::present<AndroidRow>(nullptr, "a row titled " + title);
    }
    // Puts each row into one string of title, tag and, if its box is enabled, "selectable". A row
    // with neither tag nor enabled box reads "Old | ", with the trailing space.
    QStringList rowLines() const
    {
        QStringList lines;
        for (const AndroidRow* row : view->rows())
            lines << row->title() + " | " + row->tag()
                    + (row->checkbox()->isEnabled() ? " | selectable" : "");
        return lines;
    }
    // Gives an empty string when the page has no such figure, so a missing figure shows up as a
    // text mismatch and not as a crash.
    QString figureLabel(const char* name) const
    {
        const auto* figure = view->findChild<QWidget*>(QLatin1String(name));
        return figure ? mossgate::test::child<LineLabel>(*figure, QStringLiteral("figureLabel"))->text()
                      : QString();
    }

    // Declared before the view, which is built over a reference to it, so that the view is
    // destroyed first.
    std::unique_ptr<AndroidModel> model;
    std::unique_ptr<AndroidView> view;
};

TEST_F(AndroidViewTest, AnEmptyHomeShowsTheNotice)
{
    QDir(android.sdk).removeRecursively();
    QDir(android.avdHome).removeRecursively();
    open();
    EXPECT_TRUE(child<QWidget>(*view, "androidNotice")->isVisible());
    EXPECT_EQ(child<LineLabel>(*view, "emptyCardLabel")->text(),
        "No Android SDK or emulators on " + vellumtide::PlatformWords::thisComputer() + ".");
    // The section exists but is hidden, whereas the two figures below are not created at all,
    // hence the different kinds of check.
    EXPECT_FALSE(child<QWidget>(*view, "emulatorsSection")->isVisible());
    EXPECT_EQ(view->findChild<QWidget*>("emulatorsFigure"), nullptr);
    EXPECT_EQ(view->findChild<QWidget*>("sdkFigure"), nullptr);
    EXPECT_TRUE(child<LineLabel>(*view, "nothingSelected")->isVisible());
    EXPECT_FALSE(child<TintedButton>(*view, "moveToTrashButton")->isEnabled());
}

// An SDK named in a user folder and an emulators folder at the projects folder are read for nothing: the
// page says why in the words of each refusal, and offers nothing of them.
TEST_F(AndroidViewTest, SaysWhyTheSdkAndTheEmulatorsFolderAreLeftAlone)
{
    vellumtide::UserDefaults::standard()->setValue(
        QLatin1String(vellumtide::HomeMap::projectsFolderKey), android.home.filePath("Code"));
    // The setting outlives this test within the process, so the guard removes it on each way out,
    // including the return of a failed ASSERT.
    const auto forget = qScopeGuard([] {
        vellumtide::UserDefaults::standard()->remove(QLatin1String(vellumtide::HomeMap::projectsFolderKey));
    });
    // Puts a platform and an AVD registration into the two folders, so the empty row list below
    // shows that they were refused and not that there was nothing to find.
    android.home.writeFile("Documents/platforms/android-34/package.xml", "<sdk:repository/>\n");
    android.home.writeFile(
        "Code/Phone.ini", "path=" + android.home.filePath("Code/Phone.avd").toUtf8() + "\n");
    // Built by hand instead of through open(), because makeModel() passes an empty environment and
    // this test needs both variables set.
    AndroidModelOptions options;
    options.home = android.home.path();
    options.environment = [this] {
        return vellumtide::AndroidCatalog::Environment { { "ANDROID_HOME",
                                                             android.home.filePath("Documents") },
            { "ANDROID_AVD_HOME", android.home.filePath("Code") } };
    };
    options.steps = steps;
    options.opener = opener;
    model = std::make_unique<AndroidModel>(&toasts, QStringList { "Mossgate_Clean" }, options);
    view = std::make_unique<AndroidView>(*model);
    view->resize(900, 700);
    view->show();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isLoading(); }));

    auto* notice = child<QLabel>(*view, "sdkRefusalNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    // One line for each refused folder, the SDK first, with the home folder shortened to a tilde.
    EXPECT_EQ(notice->text(),
        "The Android SDK folder ~/Documents is left alone: it is your Documents folder.\n"
        "The Android emulators folder ~/Code is left alone: it is your projects folder.");
    EXPECT_TRUE(view->rows().isEmpty());
    saveScreenshot(*view, QStringLiteral("android-folders-left-alone"));
}

TEST_F(AndroidViewTest, RowsSayWhyAnItemCannotBeSelected)
{
    // Started before open(), since the load is what finds out which emulators are running, and
    // kept in scope to the end of the test.
    RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/userdata-qemu.img")));
    // Without this file the AVDs that share the folder count as never started, which the detail of
    // Shared A shows below.
    QFile::remove(android.avdFile(QStringLiteral("Shared.avd/userdata-qemu.img")));
    open();
    // Six emulators come first, then five packages grouped by kind, eleven rows in all. Pixel 8 is
    // running, and the image it uses is held back on its account. The empty tags belong to rows
    // that give their reason in a note or can be selected.
    EXPECT_EQ(rowLines(),
        QStringList({ "Old | ", "Outside | ", "Pixel 8 | running", "Shared A | ", "Shared B | ",
            "Tablet |  | selectable", "Android 33 (x86_64) |  | selectable",
            "Android 34 · Google APIs (arm64-v8a) | used by Pixel 8",
            "Android SDK Platform 34 |  | selectable", "Build Tools 34.0.0 |  | selectable",
            "Emulator | required" }));
    AndroidRow* pixel = row(QStringLiteral("Pixel 8"));
    EXPECT_EQ(pixel->checkbox()->toolTip(), "Running. Close the emulator first.");
    // Compared up to "used" because the rest depends on when the AVD was last used.
    EXPECT_TRUE(pixel->detail().startsWith("pixel 8 · Android 34 · Google APIs (arm64-v8a) · used "))
        << pixel->detail();
    const QString unregistered
        = "It has no registration file (Old.ini) in the emulators folder, so it is not removed here.";
    EXPECT_EQ(row(QStringLiteral("Old"))->checkbox()->toolTip(), unregistered);
    EXPECT_EQ(row(QStringLiteral("Old"))->note(), unregistered) << "said in words on the row";
    EXPECT_EQ(row(QStringLiteral("Shared A"))->note(),
        "Another emulator's registration leads to the same data folder, so it is not removed here.");
    EXPECT_EQ(pixel->note(), "") << "its tag says it";
    EXPECT_EQ(row(QStringLiteral("Shared A"))->detail(), "never started");
    EXPECT_TRUE(row(QStringLiteral("Emulator"))->detail().startsWith("installed "));
    // Tablet is the one removable emulator, so 5 of 6 are not counted. Of the 5 packages, the
    // image used by Pixel 8 and the required emulator are left out, which makes 2.
    EXPECT_EQ(figureLabel("emulatorsFigure"), "6 emulators, 5 not counted: they can't be removed here");
    EXPECT_EQ(figureLabel("sdkFigure"), "5 SDK packages, 2 not counted: they can't be removed here");
    // Listed with its own folder's size on disk, never in what the page counts.
    const vellumtide::AndroidAVD outside = model->inventory().avds[1];
    ASSERT_TRUE(outside.isOutside);
    EXPECT_GE(outside.sizeBytes, 2'000);
    AndroidRow* outsideRow = row(QStringLiteral("Outside"));
    EXPECT_EQ(outsideRow->sizeText(), vellumtide::ByteCountFormatter::string(outside.sizeBytes) + " on disk");
    EXPECT_EQ(outsideRow->checkbox()->toolTip(),
        "Its data folder lies outside the emulators folder, so it is not removed here.");
    // The header adds up to the sidebar: each figure is the sidebar's part of the same name.
    QHash<QString, qint64> counted;
    for (const vellumtide::DevToolComponent& part : model->usage().components)
        counted.insert(part.label, part.bytes);
    for (const vellumtide::AndroidAVD& avd : model->inventory().avds) {
        if (avd.name == "Tablet") {
            EXPECT_EQ(counted.value("Emulators"), avd.sizeBytes) << "the one removable";
        }
    }
    // Compares the value shown in each figure with the bytes of the usage part paired with it. A
    // part missing from the hash counts as 0 bytes.
    for (const auto& [figure, part] :
        { std::pair { "emulatorsFigure", "Emulators" }, { "sdkFigure", "Android SDK" } })
        EXPECT_EQ(child<LineLabel>(*child<QWidget>(*view, figure), "figureValue")->text(),
            vellumtide::ByteCountFormatter::string(counted.value(part)))
            << figure;
    for (const char* name :
        { "systemImagesSection", "platformsSection", "buildToolsSection", "emulatorSection" })
        EXPECT_TRUE(child<QWidget>(*view, name)->isVisible()) << name;
    // Sections of kinds with no package are still created, only hidden, so child() finds them.
    for (const char* name : { "ndksSection", "sourcesSection", "cmakeSection", "platformToolsSection" })
        EXPECT_FALSE(child<QWidget>(*view, name)->isVisible()) << name;

    auto* reveal = child<QToolButton>(*pixel, QStringLiteral("revealButton"));
    EXPECT_EQ(reveal->toolTip(), "Show in " + vellumtide::PlatformWords::fileManager());
    reveal->click();
    // The opener records the call and the test compares it, which shows that the button passes the
    // AVD's data folder and not its registration file.
    EXPECT_EQ(opener->calls, QStringList { "reveal " + android.avdFile(QStringLiteral("Pixel_8.avd")) });
}

// An emulator whose check could not tell says why on its row, and its button checks again.
TEST_F(AndroidViewTest, AnEmulatorThatCouldNotBeCheckedSaysWhyAndChecksAgain)
{
    const QString folder = android.avdFile(QStringLiteral("Tablet.avd"));
    const QString aside = android.avdFile(QStringLiteral("Tablet-aside"));
    // Swaps the data folder for a symbolic link to itself under another name. The data can still
    // be reached, but the running check does not accept a link and so cannot give an answer.
    ASSERT_TRUE(QDir().rename(folder, aside));
    ASSERT_TRUE(QFile::link(aside, folder));
    open();
    AndroidRow* tablet = row(QStringLiteral("Tablet"));
    EXPECT_FALSE(tablet->checkbox()->isEnabled());
    EXPECT_EQ(
        tablet->note(), "could not check whether it is running: AVD folder is missing or is a symbolic link");
    auto* again = child<QPushButton>(*tablet, QStringLiteral("tryAgainButton"));
    saveScreenshot(*view, QStringLiteral("android-unchecked-emulator"));

    // Removes the link and leaves its target alone. It has to go first, because the rename back
    // fails while something exists under that name.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(aside, folder));
    again->click();
    ASSERT_TRUE(settle([this] { return model->hasLoaded() && !model->isLoading(); }));
    // Fetched again because the reload may have replaced the row that the earlier pointer led to.
    tablet = row(QStringLiteral("Tablet"));
    EXPECT_TRUE(tablet->checkbox()->isEnabled());
    EXPECT_EQ(tablet->note(), "");
}

// A registration whose data folder went with an old home folder: nothing can run from it, which the row
// says, with no check to try again.
TEST_F(AndroidViewTest, AnEmulatorWhoseDataFolderIsGoneSaysSoWithoutTryAgain)
{
    // Writes the registration alone. Its path points into a folder that is never created.
    android.home.writeFile(QStringLiteral(".android/avd/Gone.ini"),
        "path=" + android.home.filePath(QStringLiteral("old-home/.android/avd/Gone.avd")).toUtf8() + "\n");
    open();
    AndroidRow* gone = row(QStringLiteral("Gone"));
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->checkbox()->isEnabled());
    EXPECT_EQ(gone->note(), "Its data folder is missing.");
    EXPECT_FALSE(gone->findChild<QPushButton*>(QStringLiteral("tryAgainButton")));
    EXPECT_TRUE(row(QStringLiteral("Tablet"))->checkbox()->isEnabled()) << "the others are checked as before";
}

TEST_F(AndroidViewTest, TheBoxFollowsTheSelectionAndTheHeaderCountsIt)
{
    open();
    AndroidRow* tools = row(QStringLiteral("Build Tools 34.0.0"));
    tools->checkbox()->click();
    EXPECT_TRUE(tools->checkbox()->isChecked());
    EXPECT_EQ(child<TintedButton>(*view, "moveToTrashButton")->text(), "Move 1 to Trash");
    EXPECT_EQ(
        child<LineLabel>(*view, "selectedBytes")->text(), ByteCountFormatter::string(model->selectedBytes()));
    // Index 3 is Build Tools, after two system images and the platform. Toggling it on the model
    // and not by a click shows that the box follows the model's changes.
    model->toggle(AndroidModel::selectionID(model->inventory().components[3]));
    EXPECT_FALSE(tools->checkbox()->isChecked()) << "the box shows the model, not the last click";
    EXPECT_EQ(child<TintedButton>(*view, "moveToTrashButton")->text(), "Move to Trash");
}

TEST_F(AndroidViewTest, WhileRemovingNothingElseCanStartAndCancelKeepsTheSelection)
{
    open();
    row(QStringLiteral("Build Tools 34.0.0"))->checkbox()->click();
    child<TintedButton>(*view, "moveToTrashButton")->click();
    ASSERT_NE(view->removalSheet(), nullptr);
    child<QPushButton>(*view->removalSheet(), "cancelButton")->click();
    // The sheet may go away after the click has returned, so its absence is waited for.
    ASSERT_TRUE(settle([this] { return view->removalSheet() == nullptr; }));
    EXPECT_EQ(child<TintedButton>(*view, "moveToTrashButton")->text(), "Move 1 to Trash");

    // Started on the model directly, without the sheet. The checks down to the row loop run before
    // the event loop is entered again, so they see the page while the removal is still under way.
    const QFuture<void> removal = model->removeSelected();
    EXPECT_FALSE(child<TintedButton>(*view, "moveToTrashButton")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(*view, "reloadButton")->isEnabled());
    EXPECT_TRUE(child<QWidget>(*view, "androidWorking")->isVisible());
    // The selection is emptied as soon as the removal starts, so the header already says that
    // nothing is selected.
    EXPECT_TRUE(child<LineLabel>(*view, "nothingSelected")->isVisible());
    for (AndroidRow* row : view->rows())
        EXPECT_FALSE(row->checkbox()->isEnabled()) << row->title().toStdString();
    ASSERT_TRUE(finishes(removal));
    EXPECT_TRUE(child<QToolButton>(*view, "reloadButton")->isEnabled());
    EXPECT_FALSE(child<QWidget>(*view, "androidWorking")->isVisible());
}

// The whole road: a home with an SDK and AVDs, a running emulator, three items removed through the sheet.
TEST_F(AndroidViewTest, MovesAnAVDAnImageAndBuildToolsToTheTrashThroughTheSheet)
{
    // Keeps Pixel 8 and its image out of reach, so the removal happens beside an emulator in use.
    RunningProcess emulator(android.avdFile(QStringLiteral("Pixel_8.avd/userdata-qemu.img")));
    open();
    EXPECT_FALSE(row(QStringLiteral("Pixel 8"))->checkbox()->isEnabled());
    const QStringList removed { android.avdFile(QStringLiteral("Tablet.avd")),
        android.avdFile(QStringLiteral("Tablet.ini")),
        android.sdkPath(QStringLiteral("system-images/android-33")), // emptied by the removal, so gone too
        android.sdkPath(QStringLiteral("build-tools/34.0.0")) };
    // Lists the state of the home without the Trash and without lines that begin with a removed
    // path. Running the same filter before and after leaves two lists that must be equal if
    // nothing else was touched.
    const auto untouched = [&] {
        QStringList lines;
        for (const QString& line : AndroidHome::state(android.home.path()))
            if (!line.startsWith(android.home.dataHome() + "/Trash")
                && std::none_of(removed.cbegin(), removed.cend(),
                    [&line](const QString& path) { return line.startsWith(path); }))
                lines << line;
        return lines;
    };
    const QStringList before = untouched();
    for (const char* title : { "Tablet", "Android 33 (x86_64)", "Build Tools 34.0.0" })
        row(QLatin1String(title))->checkbox()->click();
    // Read while the three items are still selected, as the confirmed removal empties the
    // selection. The sheet's total and the toast are both compared with it.
    const qint64 bytes = model->selectedBytes();
    saveScreenshot(*view, QStringLiteral("android-page"));

    child<TintedButton>(*view, "moveToTrashButton")->click();
    ConfirmAndroidRemoveSheet* sheet = view->removalSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "Move 3 Android items to the Trash?");
    // Taken before the confirmation for the same reason. The image comes first and the build tools
    // second, as on the sheet.
    const QList<vellumtide::AndroidComponent> components = model->selectedComponents();
    EXPECT_EQ(sheet->lines(),
        QStringList({ "Emulator | Tablet | " + ByteCountFormatter::string(model->selectedAVDs()[0].sizeBytes),
            "System Image | Android 33 (x86_64) | " + ByteCountFormatter::string(components[0].sizeBytes),
            "Build Tools | Build Tools 34.0.0 | " + ByteCountFormatter::string(components[1].sizeBytes) }));
    EXPECT_EQ(child<LineLabel>(*sheet, "sheetTotal")->text(), ByteCountFormatter::string(bytes));
    sheet->resize(sheet->sizeHint());
    saveScreenshot(*sheet, QStringLiteral("android-sheet"));

    sheet->confirmButton()->click();
    // Waits for the reload as well as the removal, because the row count at the end depends on the
    // new inventory.
    ASSERT_TRUE(settle([this] { return !model->isRemoving() && !model->isLoading(); }));
    EXPECT_TRUE(model->failures().isEmpty()) << model->failures().join('\n').toStdString();
    EXPECT_EQ(toast(),
        "Moved 3 Android items (" + ByteCountFormatter::string(bytes)
            + ") to the Trash; the space comes back when you empty it.");
    QStringList trashed = android.trashed();
    // Sorted so that the comparison does not depend on the order of the listing. Capitals sort
    // before small letters, which puts the Tablet entries first.
    trashed.sort();
    // Three items make four entries, because the AVD brings its registration along. A package is
    // named after its path within the SDK with spaces for slashes, so build-tools/34.0.0 becomes
    // "build-tools 34.0.0".
    EXPECT_EQ(trashed,
        QStringList(
            { "Tablet.avd", "Tablet.ini", "build-tools 34.0.0", "system-images android-33 default x86_64" }))
        << "each under a name that says what it is, the registration an entry of its own";
    EXPECT_FALSE(QFileInfo::exists(android.trashFiles() + "/Tablet.avd/Tablet.ini"));
    EXPECT_EQ(untouched(), before) << "every other file is as it was";
    // Eleven rows less the three removed.
    EXPECT_EQ(view->rows().size(), 8);
}

TEST_F(AndroidViewTest, RemovalFailuresShowInTheAlertUntilDismissed)
{
    // Replaces the Trash step with one that moves nothing and reports a failure for the first item
    // it is given. It has to be set before open(), because the model receives its steps when it is
    // made.
    steps.trash = [](const QList<vellumtide::TrashService::Item>& items, const QString&) {
        return vellumtide::TrashOutcome { {},
            { { items.first().url, QStringLiteral("The Trash is not available") } } };
    };
    open();
    const QStringList before = AndroidHome::state(android.avdHome);
    row(QStringLiteral("Tablet"))->checkbox()->click();
    row(QStringLiteral("Build Tools 34.0.0"))->checkbox()->click();
    ASSERT_TRUE(finishes(model->removeSelected()));
    // Searched from the window and not from the view, so the alert is found wherever it hangs
    // below the window.
    auto* alert = view->window()->findChild<QMessageBox*>(QStringLiteral("androidFailuresAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Some Android items were not removed");
    // One line per failed item, each beginning with the title that its row shows, in the order of
    // the rows.
    EXPECT_EQ(alert->informativeText(),
        "Tablet: Could not move Android items to the Trash: The Trash is not available.\n"
        "Build Tools 34.0.0: Could not move Android items to the Trash: The Trash is not available.");
    EXPECT_EQ(AndroidHome::state(android.avdHome), before) << "the AVD home is as it was";
    // Nothing was moved, so there is no toast to announce it and the alert alone reports the
    // outcome.
    EXPECT_FALSE(toasts.current().has_value());
    // Dismissing the alert also clears the failures in the model, which is waited for because it
    // may happen after the click returns.
    alert->buttons().first()->click();
    ASSERT_TRUE(settle([this] { return model->failures().isEmpty(); }));
}

} // namespace
