/*
 * Follows one folder from the welcome screen's button through a real scan to the rows of the
 * sidebar. The fixture writes two projects of different size into a temporary home; the window
 * gets a chooser that answers with their parent folder in place of a dialog. Clicking the button
 * switches the screen and starts the scan, and the rows are read once the scan has ended and the
 * sidebar's model is flushed.
 */
#include "shell/AppModels.h"
#include "shell/ContentView.h"
#include "shell/MainSplitView.h"
#include "shell/MainWindow.h"
#include "shell/SidebarModel.h"
#include "shell/SidebarView.h"
#include "shell/WelcomeView.h"

#include "base/UserDefaults.h"
#include "support/TempHome.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// The application's models over the real scan engine, on a folder of real projects.
class ShellEndToEndTest : public testing::Test {
protected:
    // The members are built before this body runs, so the setting and the files come after the
    // models but before any window.
    ShellEndToEndTest()
    {
        vellumtide::UserDefaults::standard()->setValue(QStringLiteral("welcomeCompleted"), true);
        // The sizes are far apart, 10'000 against 300'000 bytes, so the order by size can't hang
        // on how the disk rounds them.
        for (const auto& [name, bytes] : { std::pair { "small", 10'000 }, std::pair { "large", 300'000 } }) {
            const QString project = QStringLiteral("Code/") + QLatin1String(name);
            home.writeFile(project + QStringLiteral("/package.json"), "{}\n");
            home.writeFile(project + QStringLiteral("/node_modules/dep/index.js"), QByteArray(bytes, 'x'));
            home.writeFile(project + QStringLiteral("/node_modules/.package-lock.json"),
                "{ \"packages\": { \"node_modules/dep\": {} } }\n");
        }
    }

    // Declared before the models so that the home exists when they are made and outlasts them.
    vellumtide::test::TempHome home;
    AppModels models { AppModels::Options { .arguments = { QStringLiteral("Mossgate_Clean") } } };
};

TEST_F(ShellEndToEndTest, AChosenFolderIsScannedIntoTheSidebarLargestFirst)
{
    MainWindow window(
        models, [this](QWidget*) { return std::optional(home.filePath(QStringLiteral("Code"))); });
    window.show();
    window.content()->welcome()->findChild<QPushButton*>(QStringLiteral("chooseFolderButton"))->click();
    ASSERT_EQ(window.content()->currentScreen(), window.content()->splitView());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !models.session().isScanning(); }, 30'000));

    SidebarModel& sidebar = *window.content()->splitView()->sidebar()->model();
    // Applies the changes the sidebar's model still holds back, so that the rows below are
    // complete.
    sidebar.flush();
    const QModelIndex projects = sidebar.projectsSection();
    ASSERT_EQ(sidebar.rowCount(projects), 2);
    const QModelIndex first = sidebar.index(0, 0, projects);
    const QModelIndex second = sidebar.index(1, 0, projects);
    EXPECT_EQ(first.data(), QStringLiteral("large"));
    EXPECT_EQ(second.data(), QStringLiteral("small"));
    // Without this, a small project that was never measured would still pass the comparison that
    // follows.
    EXPECT_GT(second.data(SidebarModel::BytesRole).toLongLong(), 0);
    EXPECT_GT(
        first.data(SidebarModel::BytesRole).toLongLong(), second.data(SidebarModel::BytesRole).toLongLong());
    EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("unsyncedFilterChip"))->isVisible())
        << "folders outside git hold no unsynced work";
}

} // namespace
