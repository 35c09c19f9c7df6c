#include "shell/VellumtideApp.h"

#include "app/shell/ShellFixture.h"
#include "settings/SettingsWindow.h"
#include "shell/ContentView.h"
#include "shell/MainSplitView.h"
#include "shell/MainWindow.h"

#include "base/AppSupport.h"
#include "support/FullDisk.h"
#include "support/RefusedFacility.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTabWidget>

using namespace mossgate;
using namespace mossgate::test;

namespace {

class VellumtideAppTest : public ShellFixture {
protected:
    std::unique_ptr<VellumtideApp> start()
    {
        return std::make_unique<VellumtideApp>(
            AppModels::Options {
                .arguments = { QStringLiteral("Mossgate_Clean") }, .scanDependencies = scanDependencies() },
            chooser());
    }
    static QAction* command(const VellumtideApp& app, const QString& text)
    {
        for (QAction* menu : app.mainWindow().menuBar()->actions())
            for (QAction* action : menu->menu()->actions())
                if (action->text() == text) return action;
        return nullptr;
    }
};

TEST_F(VellumtideAppTest, OpensTheMainWindowAtItsDefaultSize)
{
    const auto app = start();
    const MainWindow& window = app->mainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Mossgate Dadov"));
    EXPECT_EQ(window.size(), QSize(1200, 760));
    EXPECT_EQ(window.content()->minimumSize(), QSize(980, 600));
}

TEST_F(VellumtideAppTest, CarriesTheEarlierSupportFolderOverIntoTheHome)
{
    home.writeFile(QStringLiteral("Library/Application Support/MacVellumtide/archive-catalog.json"), "[]");
    const auto app = start();
    EXPECT_TRUE(
        QFile::exists(vellumtide::AppSupport::folder(home.path()) + QStringLiteral("/archive-catalog.json")));
}

#ifndef Q_OS_MACOS
TEST_F(VellumtideAppTest, KeepsItsDataInTheDataHomeAndLeavesNoLibraryFolderBehind)
{
    const auto app = start();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Library"))));
    EXPECT_TRUE(vellumtide::AppSupport::folder(home.path()).startsWith(home.dataHome() + u'/'));
}

TEST_F(VellumtideAppTest, FillsTheDataHomeFolderFromTheLibraryOnceAndKeepsTheLibraryCopy)
{
    const QString old = QStringLiteral("Library/Application Support/Mossgate Dadov/organize-journal.json");
    home.writeFile(old, "[]");
    const QString moved
        = vellumtide::AppSupport::folder(home.path()) + QStringLiteral("/organize-journal.json");
    start();
    EXPECT_TRUE(QFileInfo::exists(moved));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(old)));

    home.writeFile(old, "[\"changed afterwards\"]");
    start();
    QFile copy(moved);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "[]") << "copied once, never over the folder in use";
}

// Until the copy is finished the window shows less than the user has, so a failure stays on screen
// until it is read; the finished copy is told once, naming the folder that may go.
TEST_F(VellumtideAppTest, AFailedCopyOfTheSupportFolderIsShownAndTheNextStartFinishesIt)
{
    vellumtide::test::FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    const QString library = home.filePath(QStringLiteral("Library/Application Support/Mossgate Dadov"));
    home.writeFile(QStringLiteral("Library/Application Support/Mossgate Dadov/archive-catalog.json"), "[]");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(disk.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    const QString copied = disk.filePath(QStringLiteral("mossgate-dadov/archive-catalog.json"));
    ASSERT_TRUE(disk.fill());

    const auto failed = start();
    const auto* alert
        = failed->mainWindow().findChild<QMessageBox*>(QStringLiteral("supportFolderCopyFailed"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(alert->informativeText().contains(library + QStringLiteral(" to ")));
    EXPECT_TRUE(
        alert->informativeText().contains(QStringLiteral("archive-catalog.json: No space left on device")))
        << alert->informativeText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(copied));

    disk.release();
    const auto finished = start();
    EXPECT_FALSE(finished->mainWindow().findChild<QMessageBox*>(QStringLiteral("supportFolderCopyFailed")));
    EXPECT_TRUE(QFileInfo::exists(copied));
    ASSERT_TRUE(finished->models().toasts().current());
    EXPECT_EQ(finished->models().toasts().current()->message,
        QStringLiteral(
            "Mossgate Dadov now keeps its data in %1. Everything it kept in %2 was copied there, so "
            "you may remove that folder.")
            .arg(disk.filePath(QStringLiteral("mossgate-dadov")), library));

    const auto later = start();
    EXPECT_FALSE(later->models().toasts().current()) << "told once";
}
#endif

TEST_F(VellumtideAppTest, CheckingForUpdatesIsDisabledWhereNoUpdaterCanCheck)
{
    const auto app = start();
    QAction* check = command(*app, QStringLiteral("Check for Updates…"));
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->isEnabled());
}

TEST_F(VellumtideAppTest, SettingsOpensItsOwnTabbedWindow)
{
    const auto app = start();
    command(*app, QStringLiteral("Settings…"))->trigger();
    ASSERT_TRUE(app->settingsWindow());
    EXPECT_TRUE(app->settingsWindow()->isVisible());
    EXPECT_TRUE(app->settingsWindow()->isWindow());
    EXPECT_TRUE(app->settingsWindow()->tabs());
}

TEST_F(VellumtideAppTest, AReopenedMainWindowShowsTheSameSession)
{
    const auto app = start();
    const QString root = folder(QStringLiteral("Code"));
    nextChoice = root;
    app->mainWindow().content()->pickFolder();
    std::vector<vellumtide::ScanEvent> events = ProjectsFixture(root).events();
    events.push_back(vellumtide::ScanEvents::ScanCompleted {});
    engine.send(events);
    ASSERT_TRUE(settle([&] { return !app->models().session().isScanning(); }));

    app->mainWindow().close();
    EXPECT_FALSE(app->mainWindow().isVisible());
    app->openMainWindow();
    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_EQ(app->mainWindow().content()->currentScreen(), app->mainWindow().content()->splitView());
    EXPECT_EQ(app->models().session().projects().size(), 3);
}

TEST_F(VellumtideAppTest, ALaterStartBringsTheWindowBackAndScansItsFolder)
{
    const auto app = start();
    const QString root = folder(QStringLiteral("Code"));
    app->mainWindow().close();

    app->takeLaterStart(
        { QStringLiteral("Mossgate_Clean"), QStringLiteral("--scan-root"), QStringLiteral("Code") },
        home.path());

    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_EQ(app->models().session().rootURL(), root);
    EXPECT_EQ(engine.starts.size(), 1u);
}

TEST_F(VellumtideAppTest, ALaterStartWithAFolderThatCannotBeScannedSaysWhy)
{
    const auto app = start();

    app->takeLaterStart(
        { QStringLiteral("Mossgate_Clean"), QStringLiteral("--scan-root"), QStringLiteral("/") }, "/");

    EXPECT_TRUE(app->mainWindow().content()->pickError().has_value());
    EXPECT_FALSE(app->models().session().rootURL());
}

} // namespace
