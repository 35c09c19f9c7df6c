/*
 * Opens each alert on a shown window, presses Escape and checks that the alert goes away and how
 * many times its owner was told. Each case supplies the function that presents its alert, and the
 * test finds the resulting QMessageBox among the window's children.
 */
#include "agents/NoTerminalAlert.h"
#include "widgets/StateAlert.h"

#include "support/TestNames.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// The window-modal alerts of the helpers every page uses: each closes with Escape, whatever its buttons.
struct EscapeCase {
    const char* name;
    std::function<void(QWidget& window, int& dismissals)> present;
    int dismissals; // how often the alert's owner hears of its closing
};

class AlertEscape : public testing::TestWithParam<EscapeCase> { };

TEST_P(AlertEscape, ClosesTheAlert)
{
    int dismissals = 0;
    QWidget window;
    window.show();
    GetParam().present(window, dismissals);
    // The alert may be deleted as it closes. QPointer then turns null, and the wait below accepts
    // that as well as a hidden box.
    QPointer<QMessageBox> alert = window.findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(QTest::qWaitForWindowActive(alert));

    // Sent to the widget with the focus, as a real key press would be, or to the alert itself if
    // nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : alert.data(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&alert] { return !alert || !alert->isVisible(); }));
    EXPECT_EQ(dismissals, GetParam().dismissals);
}

INSTANTIATE_TEST_SUITE_P(Alerts, AlertEscape,
    testing::Values(
        EscapeCase { "no terminal found",
            [](QWidget& window, int&) { NoTerminalAlert::show(&window, QStringLiteral("claude")); }, 0 },
        EscapeCase { "failures",
            [](QWidget& window, int& dismissals) {
                auto* alert = new StateAlert(&window, QStringLiteral("failuresAlert"),
                    QStringLiteral("Some models were not removed"), [&dismissals] { ++dismissals; });
                alert->present(QStringLiteral("llama: busy"));
            },
            1 }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
