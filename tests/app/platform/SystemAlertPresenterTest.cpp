/*
 * Runs alert boxes through SystemAlertPresenter, presses one key in each and checks which button
 * index comes back. Because run() returns only once the box is closed, pressOnceShown must be
 * called before it: it leaves a timer behind that finds the box from inside run()'s event loop.
 * The table varies the key and the destructive button's position.
 */
#include "platform/SystemAlertPresenter.h"

#include "support/TestNames.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace mossgate {
namespace {

struct AlertKeyCase {
    const char* name;
    QStringList buttons;
    // Index into buttons, counted from 0 like expected.
    std::optional<qsizetype> destructive;
    Qt::Key key;
    qsizetype expected; // the button the key presses; -1 when it presses none
};

void pressOnceShown(Qt::Key key)
{
    // The box is made inside run(), so the key goes in once it is on screen.
    auto* poll = new QTimer(qApp);
    // The timer is also the connection's context object, so deleting it ends the polling.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        // Deletion is deferred because this lambda still runs as the timer's slot; stop() keeps
        // further ticks from coming in the meantime.
        poll->deleteLater();
        poll->stop();
        // Qt buttons take Space only while they hold the focus, whereas the box itself handles
        // Escape and Return.
        QWidget* target = key == Qt::Key_Space && box->focusWidget() != nullptr ? box->focusWidget() : box;
        QTest::keyClick(target, key);
        // A key that pressed nothing leaves the box open: closed here without a button.
        if (box->isVisible()) box->done(-1);
    });
    poll->start(10);
}

class AlertKeys : public testing::TestWithParam<AlertKeyCase> { };

TEST_P(AlertKeys, NoKeyPressesTheDestructiveButton)
{
    const AlertKeyCase& row = GetParam();
    SystemAlertPresenter presenter;
    pressOnceShown(row.key);
    const AlertResponse response = presenter.run(
        { QStringLiteral("Move left behind data to the Trash?"), {}, row.buttons, {}, row.destructive });
    EXPECT_EQ(response.button, row.expected);
    if (row.destructive) {
        // Fails even for a row whose expected index is, by mistake, the destructive one.
        EXPECT_NE(response.button, *row.destructive);
    }
}

const QStringList cancelThenMove { "Cancel", "Move to Trash" };
const QStringList keepThenMove { "Keep", "Move to Trash" };
const QStringList moveThenKeep { "Move to Trash", "Keep" };

// With "Move to Trash" first, destructive is 0 and Return must give 1; with it last, the same key
// must give 0, so position alone can't decide.
INSTANTIATE_TEST_SUITE_P(Alerts, AlertKeys,
    testing::Values(AlertKeyCase { "escape after cancel then move", cancelThenMove, 1, Qt::Key_Escape, 0 },
        AlertKeyCase { "return after cancel then move", cancelThenMove, 1, Qt::Key_Return, 0 },
        AlertKeyCase { "space after cancel then move", cancelThenMove, 1, Qt::Key_Space, 0 },
        AlertKeyCase { "escape when the destructive button comes last", keepThenMove, 1, Qt::Key_Escape, 0 },
        AlertKeyCase { "return when the destructive button comes first", moveThenKeep, 0, Qt::Key_Return, 1 },
        AlertKeyCase { "space when the destructive button comes first", moveThenKeep, 0, Qt::Key_Space, 1 },
        AlertKeyCase {
            "escape when the destructive button comes first", moveThenKeep, 0, Qt::Key_Escape, 1 }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
} // namespace mossgate
