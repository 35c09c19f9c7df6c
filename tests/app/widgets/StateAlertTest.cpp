/*
 * Tests an alert box that belongs to a window and is driven by present with a message. The tests
 * show the window first, present a text, then fetch the box by its object name and compare its
 * real size with its size hint.
 */
#include "widgets/StateAlert.h"

#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// Waits until the box is really on screen, as its size means little before that. Gives null when
// there is no box or it does not appear in time, so callers assert before using it.
QMessageBox* shownBox(const QWidget& window)
{
    QMessageBox* box = window.findChild<QMessageBox*>(QStringLiteral("alert"));
    return box && QTest::qWaitForWindowExposed(box) ? box : nullptr;
}

const QString longMessage = QStringLiteral("The folder ~/work/shop could not be moved to ~/Code/acme/shop "
                                           "because a program still has files open in it.");

} // namespace

TEST(StateAlertTest, OpensLargeEnoughForItsFirstMessage)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    StateAlert alert(&window, QStringLiteral("alert"), QStringLiteral("Could not move the project"), [] {});
    alert.present(longMessage);
    QMessageBox* box = shownBox(window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), longMessage);
    EXPECT_GE(box->width(), box->sizeHint().width());
    EXPECT_GE(box->height(), box->sizeHint().height());
}

TEST(StateAlertTest, ALongerMessageWhileUpGrowsTheBoxAndDismissingTellsTheOwner)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Declared before the alert, so the counter outlives the callback that refers to it.
    int dismissed = 0;
    StateAlert alert(&window, QStringLiteral("alert"), QStringLiteral("Could not move the project"),
        [&dismissed] { ++dismissed; });
    alert.present(QStringLiteral("Busy."));
    QMessageBox* box = shownBox(window);
    ASSERT_TRUE(box);
    alert.present(longMessage + u'\n' + longMessage);
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1) << "the text is replaced, not a second box";
    // The hint follows the text now shown, so a box left at the size for "Busy." would be lower
    // than it and cut the longer text off.
    EXPECT_GE(box->height(), box->sizeHint().height());
    box->reject();
    EXPECT_EQ(dismissed, 1);
}
