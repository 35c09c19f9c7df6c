/*
 * Checks the contrast audit on windows built to fail it: a scrolling page of labels in the page's
 * own colour, and two tool buttons of which one is chosen. The number of failures and the names in
 * them tell which widgets were measured. The audit reads painted pixels, so each test sets up
 * colours, scroll position and checked state before calling it.
 */
#include "app/widgets/ContrastAudit.h"
#include "widgets/AppAppearance.h"
#include "widgets/LineLabel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// A page that scrolls, its column filled with labels in the colour of the page itself, so that any label the
// audit measures fails.
class UnreadablePage {
public:
    explicit UnreadablePage(int labels)
    {
        window.resize(300, viewHeight);
        auto* scroll = new QScrollArea(&window);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        // Text and page share one colour, so each measured label has a ratio of 1:1 where text
        // needs 4.5:1.
        palette.setColor(QPalette::Window, Palette::color(Color::surface));
        content->setPalette(palette);
        column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (int index = 0; index < labels; ++index) {
            auto* label = new LineLabel(QStringLiteral("Line %1").arg(index), QFont(), Color::surface);
            label->setObjectName(QStringLiteral("line%1").arg(index));
            label->setFixedHeight(lineHeight);
            column->addWidget(label);
        }
        column->addStretch();
        scroll->setWidget(content);
        window.show();
        scrollBar = scroll->verticalScrollBar();
    }

    static constexpr int lineHeight = 20;
    // Nine lines and two points of the tenth.
    static constexpr int viewHeight = 9 * lineHeight + 2;
    // Owns the scroll area and all inside it; the two pointers below are borrowed and end with it.
    QWidget window;
    QVBoxLayout* column = nullptr;
    QScrollBar* scrollBar = nullptr;
};

TEST(ContrastAuditTest, MeasuresEveryLabelInViewAndNoneScrolledOutOfIt)
{
    UnreadablePage page(30);
    const QStringList failures = test::contrastFailures(page.window);
    ASSERT_EQ(failures.size(), 9) << qPrintable(failures.join(u'\n'));
    // Failures follow the order in which the labels were added, so the first and last name both
    // ends of the measured range.
    EXPECT_TRUE(failures.constFirst().startsWith("line0 \"Line 0\" text: "))
        << qPrintable(failures.constFirst());
    EXPECT_TRUE(failures.constLast().startsWith("line8 ")) << qPrintable(failures.constLast());
}

TEST(ContrastAuditTest, ALabelCutToASliverAtTheEdgeOfItsScrollAreaIsNotMeasured)
{
    UnreadablePage page(30);
    // Line 0 keeps its last point in view at the top, line 10 its first at the bottom.
    page.scrollBar->setValue(UnreadablePage::lineHeight - 1);
    const QStringList failures = test::contrastFailures(page.window);
    ASSERT_EQ(failures.size(), 9) << qPrintable(failures.join(u'\n'));
    EXPECT_TRUE(failures.constFirst().startsWith("line1 ")) << qPrintable(failures.constFirst());
    EXPECT_TRUE(failures.constLast().startsWith("line9 ")) << qPrintable(failures.constLast());
}

// The appearance outlives a test, so each one sets its own and hands back the system's.
class ChoiceAudit : public testing::TestWithParam<AppAppearance> {
protected:
    void SetUp() override { applyAppearance(GetParam()); }
    void TearDown() override { applyAppearance(AppAppearance::system); }
};

// The platform style draws a checked tool button a shade off its neighbours, as the sort and layout
// choices once were.
TEST_P(ChoiceAudit, FlagsAChosenOptionDrawnLikeItsNeighbours)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setSpacing(0);
    // A QButtonGroup is exclusive by default, and the audit compares a chosen option only within
    // an exclusive group.
    auto* group = new QButtonGroup(&window);
    for (const char* name : { "Size", "Activity" }) {
        auto* option = new QToolButton;
        option->setText(QLatin1String(name));
        option->setObjectName(QLatin1String(name));
        option->setCheckable(true);
        group->addButton(option);
        row->addWidget(option);
    }
    // Only the checked button is compared with its neighbours, so the pair gives one failure, not
    // two. The count also requires that the text of both buttons passes.
    group->buttons().constFirst()->setChecked(true);
    window.show();
    const QStringList failures = test::contrastFailures(window);
    ASSERT_EQ(failures.size(), 1) << qPrintable(failures.join(u'\n'));
    EXPECT_TRUE(failures.constFirst().startsWith("Size \"Size\" chosen: "))
        << qPrintable(failures.constFirst());
    EXPECT_TRUE(failures.constFirst().contains(" beside Activity \"Activity\" on "))
        << qPrintable(failures.constFirst());
}

INSTANTIATE_TEST_SUITE_P(Appearances, ChoiceAudit, testing::Values(AppAppearance::light, AppAppearance::dark),
    [](const auto& info) { return toString(info.param).toStdString(); });

} // namespace
