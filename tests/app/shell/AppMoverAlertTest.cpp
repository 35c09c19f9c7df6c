/*
 * Runs real message boxes through SystemAlertPresenter and checks the response it returns. run()
 * blocks in the box's own event loop, so a test must queue its answer on a zero timer before
 * calling it. The timer fires inside that loop, finds the box as the active modal widget and
 * closes it.
 */
#include "platform/SystemAlertPresenter.h"
#include "support/TestNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// Acts on the alert once it runs: ticks its check box when asked, then presses the named button
// (or Escape when none is named).
void answerAlert(bool tick, const QString& buttonText)
{
    // Captures by copy because the callback runs after answerAlert() has returned and its
    // arguments are gone.
    QTimer::singleShot(0, qApp, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (tick) box->checkBox()->setChecked(true);
        // A match returns at once, so Escape is sent only when no button has the given text.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == buttonText) return button->click();
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

} // namespace

struct AlertCase {
    const char* name;
    bool tick;
    QString press;
    AlertResponse expected;
};

class SystemAlertPresenterTest : public ::testing::TestWithParam<AlertCase> { };

TEST_P(SystemAlertPresenterTest, ReportsTheButtonAndTheCheckBox)
{
    answerAlert(GetParam().tick, GetParam().press);

    const AlertResponse response = SystemAlertPresenter().run({ "Move to Applications?", "Text",
        { "Move to Applications", "Not Now" }, QString("Do not ask again") });

    EXPECT_EQ(response, GetParam().expected);
}

// The first number is the button's position in the list given to run(), the second whether the box
// was ticked. Escape counts as "Not Now", which is position 1.
INSTANTIATE_TEST_SUITE_P(Cases, SystemAlertPresenterTest,
    ::testing::Values(AlertCase { "move_unticked", false, "Move to Applications", { 0, false } },
        AlertCase { "move_ticked", true, "Move to Applications", { 0, true } },
        AlertCase { "not_now_ticked", true, "Not Now", { 1, true } },
        AlertCase { "escape_unticked", false, "", { 1, false } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(SystemAlertPresenterTest, AlertWithoutButtonsHasTheSingleDefaultButton)
{
    QTimer::singleShot(0, qApp, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->checkBox(), nullptr);
        box->button(QMessageBox::Ok)->click();
    });

    // The button shown here is not from the caller's list, which is empty, so its answer is -1 and
    // not a position.
    EXPECT_EQ(
        SystemAlertPresenter().run({ "Could not move Mossgate Dadov", "Reason", {}, std::nullopt }).button,
        -1);
}
