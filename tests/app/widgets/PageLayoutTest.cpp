#include "widgets/PageLayout.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// A block that reads on one line of 600 points and wraps onto one more line of 20 points for each 600
// points it is narrower by, as a legend or a wrapped explanation does.
class WrappingBlock : public QWidget {
public:
    WrappingBlock()
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QSize sizeHint() const override { return { 600, 20 }; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return 20 * ((600 + width - 1) / std::max(width, 1)); }
};

void settleLayouts()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

// A block that wraps at the page's width takes every line it needs, even when it is the page's tallest
// block and the page is taller than its window; the blocks stay at the top of a short page.
TEST(PageLayoutTest, EachBlockTakesTheHeightItsWidthNeedsAndTheBlocksStayAtTheTop)
{
    for (const QSize window : { QSize(260, 120), QSize(260, 600) }) {
        QWidget page;
        QVBoxLayout* column = PageLayout::scrollingColumn(&page);
        auto* wrapping = new WrappingBlock;
        auto* fixed = new QWidget;
        fixed->setFixedHeight(30);
        column->addWidget(wrapping);
        column->addWidget(fixed);
        page.resize(window);
        page.show();
        settleLayouts();

        SCOPED_TRACE(testing::Message() << window.width() << "x" << window.height());
        EXPECT_EQ(wrapping->y(), 16);
        EXPECT_GE(wrapping->height(), wrapping->heightForWidth(wrapping->width()));
        EXPECT_GT(wrapping->heightForWidth(wrapping->width()), 20) << "the block wraps";
        EXPECT_EQ(fixed->y(), wrapping->geometry().bottom() + 1 + 12);
        EXPECT_EQ(fixed->height(), 30);
    }
}
