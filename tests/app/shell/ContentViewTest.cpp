/*
 * Opens the real main window over the shell fixture's models and follows which screen its content
 * view shows: onboarding, welcome or the split view with the sidebar. Folder picks are answered
 * from nextChoice and scans go to an engine that records each start, after which a test supplies
 * the scan's events itself through finishScan. Refused folders must leave the screen, the
 * session's root and the engine untouched. Appearance tests change a setting that holds for the
 * whole application, so they put the system appearance back at the end.
 */
#include "shell/ContentView.h"

#include "app/cleanup/CleanupViewTesting.h"
#include "app/shell/ShellFixture.h"
#include "shell/MainSplitView.h"
#include "shell/MainWindow.h"
#include "shell/SidebarModel.h"
#include "shell/SidebarView.h"
#include "shell/WelcomeView.h"
#include "widgets/AppAppearance.h"
#include "widgets/Palette.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// Only the label varies between refusals; "the whole disk", for instance, gives "Scanning the
// whole disk is not supported for safety."
QString refusalOf(const QString& label)
{
    return QStringLiteral(
        "Scanning %1 is not supported for safety. Choose the folder that holds your dev projects, "
        "for example ~/Code.")
        .arg(label);
}

// Reads the direct children only, in row order, so comparing the list also checks the sorting.
// Nested projects are read by passing their parent's index.
QStringList projectNames(const SidebarModel& model, const QModelIndex& parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    return names;
}

class ContentViewTest : public ShellFixture {
protected:
    using ShellFixture::ShellFixture;

    // The new window is built before the assignment destroys an earlier one. A test that wants the
    // models replaced in between has to reset the window itself.
    MainWindow& open()
    {
        window = std::make_unique<MainWindow>(*models, chooser());
        window->show();
        return *window;
    }
    ContentView& content() const { return *window->content(); }
    // The pick is answered with nextChoice, which therefore has to be set beforehand; left unset,
    // it counts as a cancelled pick.
    void pressChooseFolder() const
    {
        content().welcome()->findChild<QPushButton*>(QStringLiteral("chooseFolderButton"))->click();
    }
    // Null as long as no refusal has been shown, which is how tests check for silence.
    QMessageBox* cannotScanAlert() const
    {
        return window->findChild<QMessageBox*>(QStringLiteral("cannotScanAlert"));
    }
    SidebarModel& sidebar() const { return *content().splitView()->sidebar()->model(); }
    // The colour the welcome screen paints behind its contents.
    QColor welcomeBackground() const { return content().welcome()->grab().toImage().pixelColor(2, 2); }

    // Belongs to the derived fixture, so it is destroyed before the models in the base, which the
    // window was given by reference.
    std::unique_ptr<MainWindow> window;
};

TEST_F(ContentViewTest, AChosenFolderReplacesTheWelcomeScreenWithItsProjectsSortedBySize)
{
    open();
    EXPECT_EQ(content().currentScreen(), content().welcome());

    const QString root = folder(QStringLiteral("Code"));
    nextChoice = root;
    pressChooseFolder();

    ASSERT_EQ(engine.starts.size(), 1u);
    EXPECT_EQ(engine.starts.front().root, root);
    EXPECT_EQ(content().currentScreen(), content().splitView());

    const ProjectsFixture projects(root);
    // The projects come from these prepared events and not from reading the folder, which is
    // empty. Flushing then applies the sidebar's pending update at once, so its rows can be read
    // on the next line.
    finishScan(projects.events());
    sidebar().flush();
    const QModelIndex section = sidebar().projectsSection();
    EXPECT_EQ(projectNames(sidebar(), section), (QStringList { "big", "old" }));
    // Row 0 of the section is "big", so this lists what is nested under it.
    EXPECT_EQ(projectNames(sidebar(), sidebar().index(0, 0, section)), QStringList { "tools" });

    models->session().setSortMode(ProjectSortMode::activity);
    sidebar().flush();
    EXPECT_EQ(projectNames(sidebar(), section), (QStringList { "old", "big" }));
}

TEST_F(ContentViewTest, TheUnsyncedFilterKeepsOnlyUnsyncedProjectsAndTheirParents)
{
    open();
    const QString root = folder(QStringLiteral("Code"));
    nextChoice = root;
    pressChooseFolder();
    const ProjectsFixture projects(root);
    finishScan(projects.events());

    auto* chip = content().splitView()->findChild<QAbstractButton*>(QStringLiteral("unsyncedFilterChip"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text(), QStringLiteral("2 unsynced"));
    EXPECT_TRUE(chip->isVisible());
    // The rows expected below are in order of size, so the order is set here and not left to a
    // default.
    models->session().setSortMode(ProjectSortMode::size);
    chip->click();

    EXPECT_TRUE(models->session().showOnlyUnsynced());
    const QModelIndex section = sidebar().projectsSection();
    // Three rows remain although the chip counts two unsynced projects, because "big" stays as the
    // parent of one of them.
    EXPECT_EQ(projectNames(sidebar(), section), (QStringList { "big", "old" }))
        << "big holds an unsynced project";
    EXPECT_EQ(projectNames(sidebar(), sidebar().index(0, 0, section)), QStringList { "tools" });
}

TEST_F(ContentViewTest, ARefusedFolderShowsWhyAndKeepsTheScreen)
{
    open();
    nextChoice = home.path() + QStringLiteral("/Documents");
    folder(QStringLiteral("Documents"));
    pressChooseFolder();

    QMessageBox* alert = cannotScanAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Cannot scan this folder"));
    EXPECT_EQ(alert->informativeText(), refusalOf(QStringLiteral("the whole Documents folder")));
    // The content view keeps the same sentence as the alert. Closing the alert has to clear it,
    // which is checked after the click below.
    EXPECT_EQ(content().pickError(), refusalOf(QStringLiteral("the whole Documents folder")));
    EXPECT_TRUE(engine.starts.empty());

    alert->buttons().constFirst()->click();
    EXPECT_EQ(content().pickError(), std::nullopt);
    EXPECT_EQ(content().currentScreen(), content().welcome());
}

TEST_F(ContentViewTest, ALinkToARefusedFolderIsRefusedToo)
{
    open();
    folder(QStringLiteral("Library"));
    // makeSymlink returns the link's path, so the pick is "lib". The refusal still names the
    // Library folder, which means the link's target is judged and not its name.
    nextChoice = home.makeSymlink(QStringLiteral("lib"), home.path() + QStringLiteral("/Library"));
    pressChooseFolder();
    EXPECT_EQ(content().pickError(), refusalOf(QStringLiteral("the Library folder")));
    EXPECT_TRUE(engine.starts.empty());
}

TEST_F(ContentViewTest, CancellingThePickChangesNothing)
{
    open();
    // No choice was set, so the chooser is asked once and returns nothing. That is neither an
    // error nor a reason to change screens.
    pressChooseFolder();
    EXPECT_EQ(choices, 1);
    EXPECT_TRUE(engine.starts.empty());
    EXPECT_EQ(cannotScanAlert(), nullptr);
    EXPECT_EQ(content().currentScreen(), content().welcome());
}

TEST_F(ContentViewTest, ChangingTheFolderFromTheSidebarScansTheNewOneAndARefusalKeepsTheOld)
{
    open();
    const QString first = folder(QStringLiteral("Code"));
    nextChoice = first;
    pressChooseFolder();
    finishScan({});

    auto* change = content().splitView()->findChild<QAbstractButton*>(QStringLiteral("changeFolderButton"));
    nextChoice = QStringLiteral("/");
    // A refusal while a folder is already open keeps that folder as the root and starts no scan.
    // The total of two starts at the end therefore covers just the first and second accepted
    // folders.
    change->click();
    EXPECT_EQ(content().pickError(), refusalOf(QStringLiteral("the whole disk")));
    EXPECT_EQ(models->session().rootURL(), first);

    const QString second = folder(QStringLiteral("Work"));
    nextChoice = second;
    change->click();
    EXPECT_EQ(models->session().rootURL(), second);
    EXPECT_EQ(engine.starts.size(), 2u);
}

TEST_F(ContentViewTest, ScreenshotsOfTheWelcomeScreenAndAScannedFolder)
{
    for (const AppAppearance appearance : { AppAppearance::light, AppAppearance::dark }) {
        // Stored before the window opens, because the stored appearance is applied when the window
        // comes on screen.
        storeAppearance(*vellumtide::UserDefaults::standard(), appearance);
        MainWindow& shown = open();
        const QString scheme = toString(appearance);
        saveScreenshot(shown, QStringLiteral("welcome-") + scheme);

        const QString root = folder(QStringLiteral("Code"));
        nextChoice = root;
        pressChooseFolder();
        const ProjectsFixture projects(root);
        finishScan(projects.events());
        sidebar().flush();
        content().splitView()->sidebar()->list()->expandAll();
        models->session().setSelection(SidebarSelection::project(projects.big.id));
        saveScreenshot(shown, QStringLiteral("main-window-") + scheme);
        // The window refers to the models, so it has to go before they are replaced. Fresh models
        // let the second round begin at the welcome screen again.
        window.reset();
        models = makeModels();
    }
    applyAppearance(AppAppearance::system);
}

struct AppearanceCase {
    const char* name;
    const char* stored;
    std::optional<ColorScheme> scheme; // none: the platform's own
};

class StoredAppearance : public ContentViewTest, public testing::WithParamInterface<AppearanceCase> { };

TEST_P(StoredAppearance, IsAppliedWhenTheWindowComesOnScreen)
{
    // Read before the window opens, while the platform's own scheme still applies; the cases
    // without a scheme are compared with it. Stored values must match exactly, so "Dark" counts as
    // no choice.
    const ColorScheme platform = Palette::schemeOf(QPalette());
    vellumtide::UserDefaults::standard()->setValue(
        QStringLiteral("appearance"), QString::fromLatin1(GetParam().stored));
    open();
    EXPECT_EQ(Palette::currentScheme(), GetParam().scheme.value_or(platform));
    EXPECT_EQ(welcomeBackground(), Palette::color(Color::appBackground));
    applyAppearance(AppAppearance::system);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredAppearance,
    testing::Values(AppearanceCase { "dark", "dark", ColorScheme::dark },
        AppearanceCase { "light", "light", ColorScheme::light },
        AppearanceCase { "capitalised_is_system", "Dark", std::nullopt },
        AppearanceCase { "empty_is_system", "", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentViewTest, SwitchingTheAppearanceRecoloursTheWelcomeScreen)
{
    open();
    auto* tagline = content().welcome()->findChild<QLabel*>(QStringLiteral("welcomeTagline"));
    // Grabbing renders the label first, so that a colour taken up on polishing or painting is
    // already in the palette when it is read.
    const auto taglineColour = [tagline] {
        tagline->grab();
        return tagline->palette().color(QPalette::WindowText);
    };
    // Going through both schemes makes at least one step a real change, whichever scheme the
    // platform started with.
    for (const ColorScheme scheme : { ColorScheme::dark, ColorScheme::light }) {
        applyAppearance(scheme == ColorScheme::dark ? AppAppearance::dark : AppAppearance::light);
        EXPECT_EQ(welcomeBackground(), Palette::color(Color::appBackground, scheme));
        EXPECT_EQ(taglineColour(), Palette::color(Color::textSecondary, scheme));
    }
    applyAppearance(AppAppearance::system);
}

struct ScanRootCase {
    const char* name;
    QStringList arguments; // "{home}" stands for the fresh home
    bool scans;
};

class ScanRootOption : public ContentViewTest, public testing::WithParamInterface<ScanRootCase> {
protected:
    // The arguments have to reach the fixture's constructor. Reading the parameter here works
    // because googletest sets it before it creates the fixture.
    ScanRootOption()
        : ContentViewTest(GetParam().arguments)
    {
    }
};

// Unlike a refused pick, a refused option raises no alert and simply leaves the ordinary first
// screen. Only the first occurrence counts: Documents followed by Code scans nothing, without
// falling back to the second.
TEST_P(ScanRootOption, ScansAnAcceptableFolderAndIgnoresEverythingElseSilently)
{
    folder(QStringLiteral("Code"));
    folder(QStringLiteral("Documents"));
    open();
    EXPECT_EQ(!engine.starts.empty(), GetParam().scans);
    EXPECT_EQ(content().currentScreen() == content().splitView(), GetParam().scans);
    EXPECT_EQ(cannotScanAlert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanRootOption,
    testing::Values(ScanRootCase { "acceptable", { "--scan-root", "{home}/Code" }, true },
        ScanRootCase { "documents", { "--scan-root", "{home}/Documents" }, false },
        ScanRootCase { "last_argument", { "--scan-root" }, false },
        ScanRootCase { "first_occurrence_wins",
            { "--scan-root", "{home}/Documents", "--scan-root", "{home}/Code" }, false },
        ScanRootCase { "over_onboarding", { "--show-welcome", "--scan-root", "{home}/Code" }, true }),
    [](const auto& info) { return std::string(info.param.name); });

class OnboardingScreen : public ContentViewTest {
protected:
    OnboardingScreen()
        : ContentViewTest({ QStringLiteral("--show-welcome") })
    {
    }
};

TEST_F(OnboardingScreen, IsShownWhileActiveAndGivesWayToTheWelcomeScreen)
{
    open();
    EXPECT_EQ(content().currentScreen()->objectName(), QStringLiteral("OnboardingView"));
    // Continue through the steps this system shows, then Start.
    QWidget* onboarding = content().currentScreen();
    // The loop has no step of its own. Each click moves onboarding on, and the last step hides the
    // button, which ends the loop.
    for (auto* next = onboarding->findChild<QAbstractButton*>("continueButton"); next->isVisible();)
        next->click();
    onboarding->findChild<QAbstractButton*>("startButton")->click();
    EXPECT_EQ(content().currentScreen(), content().welcome());
}

} // namespace
