#include "shell/RefusedStart.h"

#include "app/shell/ProgramOnTheHome.h"
#include "shell/SingleInstance.h"
#include "support/TempHome.h"
#include "support/VirtualDisplay.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// A start from a desktop's menu has no terminal: the words must come in a window the user closes.
TEST(RefusedStartTest, WhereThereIsAScreenTheWordsShowInAnAlert)
{
    const QString words = QStringLiteral("Mossgate Dadov cannot tell whether it already runs for /h.");
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* alert = qobject_cast<QMessageBox*>(widget);
            if (!alert || alert->objectName() != QStringLiteral("refusedStart") || !alert->isVisible())
                continue;
            shown = alert->text();
            alert->accept();
        }
    });
    closer.start(10);

    RefusedStart::tell(words, true);

    EXPECT_EQ(shown, words);
}

// Started from a desktop's menu: a display and no terminal. The program that may not start stays on the
// display with its words until the user closes them.
TEST(RefusedStartTest, ARefusedProgramOnADisplayShowsItsWordsInAWindow)
{
    if (!vellumtide::test::VirtualDisplay::isInstalled()) GTEST_SKIP() << "no X server to show a window on";
    const vellumtide::test::VirtualDisplay server;
    ASSERT_FALSE(server.name().isEmpty()) << "the X server starts";
    const QString display = server.name();
    vellumtide::test::TempHome home;
    ASSERT_TRUE(QDir().mkpath(SingleInstance(home.path()).lockPath())); // a lock that can't be opened

    mossgate::test::ProgramOnTheHome program(
        {}, home.path(), { QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DISPLAY=") + display });

    const auto windows = [&display] {
        QProcess lister;
        lister.start(QStringLiteral("/usr/bin/xwininfo"),
            { QStringLiteral("-root"), QStringLiteral("-tree"), QStringLiteral("-display"), display });
        lister.waitForFinished();
        return QString::fromLocal8Bit(lister.readAllStandardOutput());
    };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return windows().contains(QStringLiteral("\"Mossgate Dadov\"")); }, 60000))
        << program.errorOutput().toStdString();
    EXPECT_FALSE(program.endsWithin(std::chrono::milliseconds(0))) << "it waits for the user to read it";
    EXPECT_TRUE(program.errorOutput().contains(QStringLiteral("cannot tell whether it already runs")))
        << "and says it on standard error too";
}

} // namespace
