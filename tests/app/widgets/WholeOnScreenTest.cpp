/*
 * Tests that windows end up wholly inside the screen's free area, in three steps of growing
 * realism. A table checks the geometry of fitted alone; the fixture then installs fitEveryWindow
 * and shows real windows on the platform the program runs on. The last test starts an X server and
 * a window manager and runs this same program again as a child there, because frames and late
 * placement come from a manager. An environment variable tells the child to show the windows
 * instead of starting another server.
 */
#include "widgets/WholeOnScreen.h"

#include "support/TestNames.h"
#include "support/VirtualDisplay.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

struct FitCase {
    const char* name;
    QRect frame;
    QRect fitted; // on a 1000 px tall screen below a 25 px bar
};

class FittedFrame : public testing::TestWithParam<FitCase> { };

TEST_P(FittedFrame, LiesInsideTheScreensFreeArea)
{
    // Covers x from 0 to 1599 and y from 25 to 999, the far edges used in the table below.
    const QRect available(0, 25, 1600, 975);
    EXPECT_EQ(WholeOnScreen::fitted(GetParam().frame, available), GetParam().fitted);
}

// Moving comes before cutting, and only the axis that sticks out changes. At the bottom, 1000 -
// 332 gives y = 668; at the right, 1600 - 620 gives x = 980. A height of 1400 cannot fit, so it
// starts at 25 and is cut to 975.
INSTANTIATE_TEST_SUITE_P(Cases, FittedFrame,
    testing::Values(FitCase { "already_inside_stays", QRect(100, 200, 620, 332), QRect(100, 200, 620, 332) },
        FitCase { "bottom_cut_off_moves_up", QRect(490, 683, 620, 332), QRect(490, 668, 620, 332) },
        FitCase { "under_the_bar_moves_down", QRect(10, 0, 620, 332), QRect(10, 25, 620, 332) },
        FitCase { "past_the_right_edge_moves_left", QRect(1400, 100, 620, 332), QRect(980, 100, 620, 332) },
        FitCase { "left_of_the_screen_moves_right", QRect(-300, 100, 620, 332), QRect(0, 100, 620, 332) },
        FitCase { "taller_than_the_screen_is_cut", QRect(0, 300, 620, 1400), QRect(0, 25, 620, 975) }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

std::string described(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

class WindowOnScreen : public testing::Test {
protected:
    // Fitting is tied to the life of owner, which a test can end early by resetting it.
    void SetUp() override { WholeOnScreen::fitEveryWindow(*owner); }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The application's part that keeps windows whole while it lives.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
};

TEST_F(WindowOnScreen, AWindowPlacedBelowTheScreensEdgeOpensWhole)
{
    QWidget window(nullptr, Qt::Window);
    window.setFixedSize(620, 332);
    // The top lies 100 px above the last row and the window is 332 px high, so 231 rows would fall
    // below the screen.
    window.move(available().left() + 40, available().bottom() - 100);
    window.show();
    EXPECT_TRUE(available().contains(window.frameGeometry()))
        << described(window.frameGeometry()) << " outside " << described(available());
    // The size is fixed and fits the screen, so moving the window is the only right answer.
    EXPECT_EQ(window.size(), QSize(620, 332));

    window.hide();
    // Only 11 columns would be visible here. The window was fitted once already, so this proves
    // that a later showing is handled too.
    window.move(available().right() - 10, available().top() + 10);
    window.show();
    EXPECT_TRUE(available().contains(window.frameGeometry())) << "again at each showing";
}

TEST_F(WindowOnScreen, NothingIsFittedOnceTheOwnerIsGone)
{
    QWidget window(nullptr, Qt::Window);
    window.setFixedSize(300, 200);
    // Must come before the window is shown, since showing is when the fitting would happen.
    owner.reset();
    const QPoint below(available().left(), available().bottom() - 50);
    window.move(below);
    window.show();
    EXPECT_EQ(window.pos(), below);
}

TEST_F(WindowOnScreen, ADialogTallerThanTheScreenIsMadeToFit)
{
    QDialog dialog;
    // With 400 px too many, no position is enough and the height has to shrink; resize, unlike
    // setFixedSize, leaves the dialog free to do so.
    dialog.resize(300, available().height() + 400);
    dialog.move(available().topLeft() + QPoint(20, 200));
    dialog.show();
    EXPECT_TRUE(available().contains(dialog.frameGeometry()))
        << described(dialog.frameGeometry()) << " outside " << described(available());
}

// Under a window manager, which frames a window only after it is shown and places it then. The child
// process runs on the X server (this program runs offscreen) and shows what a user sees: a main window, and
// a smaller one opened where it was last (near the bottom edge, whole before it has a frame), whose content
// then makes it taller; then that one opened as Settings is, over the main window.
constexpr char windowManagerChild[] = "MOSSGATE_WINDOW_MANAGER_CHILD";

// Runs in the child only. It returns void because the ASSERT macros leave the function with a
// plain return, and the test that calls it passes that on.
void showWindowsTheManagerFrames()
{
    const auto owner = std::make_unique<QObject>();
    WholeOnScreen::fitEveryWindow(*owner);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main(nullptr, Qt::Window);
    main.resize(area.width() - 80, area.height() - 240);
    main.move(area.topLeft() + QPoint(40, 40));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QWidget settings(nullptr, Qt::Window);
    settings.setFixedSize(620, 300);
    // Without a frame the window ends 6 px above the area's last row. A title bar and borders take
    // more than that, so the window has to be moved once it is framed.
    settings.move(area.left() + 330, area.bottom() - 305);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    // The frame and the move that follows it arrive as events after the window is exposed, so the
    // event loop has to run for a while before the geometry is read.
    QTest::qWait(300);
    EXPECT_TRUE(area.contains(settings.frameGeometry()))
        << "framed: " << described(settings.frameGeometry()) << " outside " << described(area);
    // Grows the visible window by 32 px, so it has to be fitted again without a new showing.
    settings.setFixedSize(620, 332);
    QTest::qWait(300);
    EXPECT_TRUE(area.contains(settings.frameGeometry()))
        << "grown: " << described(settings.frameGeometry()) << " outside " << described(area);
    EXPECT_EQ(settings.size(), QSize(620, 332));
    settings.hide();

    // Settings, as the application opens it: over the main window, whatever place the manager would
    // choose (openbox chose the bottom-left edge, cut off).
    WholeOnScreen::showOver(settings, main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    // The manager places a window it maps in its own time, later on a busy machine.
    const auto centredOver = [&] {
        // Both conditions are polled together, as the window may pass through a place that meets
        // just one. The 40 px, horizontal and vertical offsets added up, leave room for frames and
        // for moving it back inside the area.
        return area.contains(settings.frameGeometry())
            && (settings.frameGeometry().center() - main.frameGeometry().center()).manhattanLength() <= 40;
    };
    EXPECT_TRUE(QTest::qWaitFor(centredOver, 5000));
    // Waits again after the window is in place, so that a late move by the manager would be caught
    // by the checks below.
    QTest::qWait(300);
    EXPECT_TRUE(area.contains(settings.frameGeometry()))
        << "over the main window: " << described(settings.frameGeometry()) << " outside " << described(area);
    const QPoint offCentre = settings.frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 40)
        << described(settings.frameGeometry()) << " is not centred over " << described(main.frameGeometry());
}

TEST(WindowOnScreenUnderAWindowManager,
    AWindowStaysWholeOnceFramedAndAsItGrowsAndSettingsOpensOverTheMainWindow)
{
    if (qEnvironmentVariableIsSet(windowManagerChild)) return showWindowsTheManagerFrames();
    // A machine without these tools skips the test instead of failing it.
    for (const char* tool : { "/usr/bin/Xvfb", "/usr/bin/openbox" })
        if (!QFileInfo::exists(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " is not installed (scripts/setup --tests installs it)";
    const vellumtide::test::VirtualDisplay server(QStringLiteral("1280x1000x24"));
    ASSERT_FALSE(server.name().isEmpty()) << "the X server starts";
    const QString display = server.name();
    QProcess manager;
    // Kills the manager on every way out, including a failed ASSERT. The server is declared
    // earlier and so is destroyed later, which lets the manager stop while its display still
    // exists.
    const auto stop = qScopeGuard([&] {
        manager.kill();
        manager.waitForFinished();
    });
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // With a temporary home, the manager finds no personal settings there that could change how it
    // places windows.
    environment.insert(QStringLiteral("HOME"), runtime.path());
    manager.setProcessEnvironment(environment);
    manager.start(QStringLiteral("/usr/bin/openbox"), {});
    ASSERT_TRUE(manager.waitForStarted());
    // The manager owns the screen once it has set its check window on the root.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each round asks with a new process, as the property appears only some time after the
            // manager has started.
            QProcess probe;
            probe.setProcessEnvironment(environment);
            probe.start(QStringLiteral("/usr/bin/xprop"),
                { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
            probe.waitForFinished();
            return probe.readAllStandardOutput().contains("window id");
        },
        30000))
        << "openbox manages the screen";

    // Set after the manager has got its copy, so these two entries reach the child alone. The
    // platform must be named, as the parent's offscreen one would never meet the manager.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(windowManagerChild), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter picks this very test, which then takes the branch at its top.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=WindowOnScreenUnderAWindowManager.*") });
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    // An exit code of 0 is not enough: a run that skipped the test or matched none also ends with
    // 0. This line appears only when one test really passed.
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
}

} // namespace
