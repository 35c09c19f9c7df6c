/*
 * Checks how ToastView shows the message that ToastCenter holds, and when it lets the message go,
 * without waiting for real time to pass. The fixture gives the view a ManualCountdown that writes
 * into a CountdownLog shared with the test: a post makes the view start a countdown, the log keeps
 * its callback, and finish() runs it as the timer would. Showing and hiding the window matters as
 * much as posting, since a message's time runs while the view is on screen.
 */
#include "shell/ToastView.h"
#include "widgets/AppAppearance.h"
#include "widgets/Palette.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace mossgate;
using Style = ToastCenter::Toast::Style;

namespace {

// Stands in for the timer; the test ends a countdown by hand.
struct CountdownLog {
    // Counts the starts, so that a countdown begun anew can be told from one that simply goes on.
    int starts = 0;
    std::optional<std::chrono::milliseconds> duration;
    // The callback of the countdown now running; empty before the first start, after cancel() and
    // after finish().
    std::function<void()> pending;

    // Empties pending before the call, so a countdown that the callback starts is not wiped
    // afterwards. It needs a running countdown: calling an empty std::function throws.
    void finish() { std::exchange(pending, nullptr)(); }
};

// The view owns this object, so what it records goes into a shared log that the test can read as
// well.
class ManualCountdown final : public ToastView::Countdown {
public:
    explicit ManualCountdown(std::shared_ptr<CountdownLog> log)
        : log(std::move(log))
    {
    }
    // Overwrites the callback of an earlier countdown, so a replaced one can no longer fire.
    void start(std::chrono::milliseconds duration, std::function<void()> finished) override
    {
        ++log->starts;
        log->duration = duration;
        log->pending = std::move(finished);
    }
    void cancel() override { log->pending = nullptr; }

private:
    std::shared_ptr<CountdownLog> log;
};

class ToastViewTest : public testing::Test {
protected:
    ToastViewTest()
        : view(new ToastView(toasts, &window, std::make_unique<ManualCountdown>(log)))
    {
        window.resize(1000, 600);
    }

    ToastCenter toasts;
    std::shared_ptr<CountdownLog> log = std::make_shared<CountdownLog>();
    QWidget window;
    // Declared last because its initialiser uses the three members above, and members are
    // initialised in the order of declaration. The window is its parent and deletes it, so the
    // pointer is a plain one.
    ToastView* view;
};

} // namespace

TEST_F(ToastViewTest, MessageClearsWhenItsSixSecondsEnd)
{
    window.show();
    toasts.post("Moved 2 items to the Trash", Style::success);
    ASSERT_TRUE(log->pending);
    EXPECT_EQ(log->duration, std::chrono::milliseconds(6000));
    EXPECT_EQ(view->shownLines(), QStringList { "Moved 2 items to the Trash" });

    log->finish();
    EXPECT_FALSE(toasts.current());
    EXPECT_TRUE(view->shownLines().isEmpty());
}

TEST_F(ToastViewTest, ReplacementGetsAFullLifetimeAndTheOldCountdownClearsNothing)
{
    window.show();
    for (int i = 0; i < 10; ++i)
        toasts.post(QStringLiteral("message %1").arg(i), Style::info);
    // Each post begins a countdown of its own, so ten messages make ten starts.
    EXPECT_EQ(log->starts, 10);
    EXPECT_EQ(toasts.current()->message, QStringLiteral("message 9"));

    // Setting the message that is already shown is no new message, so its time must not begin
    // again.
    toasts.setCurrent(toasts.current());
    EXPECT_EQ(log->starts, 10);

    log->finish();
    EXPECT_FALSE(toasts.current());
}

TEST_F(ToastViewTest, MessagePostedOffScreenWaitsForTheView)
{
    toasts.post("Dry run: nothing moved", Style::info);
    // Nobody has seen the message yet, so none of its time may pass until the window is shown.
    EXPECT_EQ(log->starts, 0);
    window.show();
    EXPECT_EQ(log->starts, 1);
    ASSERT_TRUE(toasts.current());
    log->finish();
    EXPECT_FALSE(toasts.current());
}

TEST_F(ToastViewTest, LeavingTheScreenDismissesTheMessageAtOnce)
{
    window.show();
    toasts.post("Copied path", Style::info);
    window.hide();
    EXPECT_FALSE(toasts.current());
    EXPECT_TRUE(view->shownLines().isEmpty());
    EXPECT_FALSE(log->pending);
    window.show();
    EXPECT_FALSE(toasts.current());
    // The one start is the post's own; showing the window again must not bring the dismissed
    // message back.
    EXPECT_EQ(log->starts, 1);
}

TEST_F(ToastViewTest, LongMessageIsCutToTwoLinesWithinTheWidthAndFloatsAboveTheBottom)
{
    window.show();
    // Each of the three lines has 299 characters, too wide for the toast, so the text has to be
    // cut in width and in number of lines.
    const QString longLine = QStringLiteral("word ").repeated(60).trimmed();
    toasts.post(longLine + "\n" + longLine + "\n" + longLine, Style::success);

    ASSERT_EQ(view->shownLines().size(), 2);
    // 0x2026 is the ellipsis, the sign that text was left out.
    EXPECT_TRUE(view->shownLines().last().endsWith(QChar(0x2026)));
    EXPECT_LE(view->width(), ToastView::maximumWidth);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so 1 is added to get
    // the edge.
    EXPECT_EQ(view->geometry().bottom() + 1, window.height() - ToastView::bottomSpacing);
    EXPECT_NEAR(view->geometry().center().x(), window.width() / 2, 1);

    // No new message is posted, so the view has to follow the window's size by itself.
    window.resize(1200, 700);
    EXPECT_EQ(view->geometry().bottom() + 1, 700 - ToastView::bottomSpacing);
}

TEST_F(ToastViewTest, RimColourFollowsTheStyle)
{
    // A fixed appearance makes the drawn colours comparable with the light palette used below.
    applyAppearance(AppAppearance::light);
    window.show();
    // Draws the toast into an image and reads the middle of its top row, which lies on the rim and
    // away from the corners.
    const auto rimPixel = [this](Style style) {
        toasts.post("Done", style);
        QImage image(view->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        view->render(&image);
        return QColor(image.pixel(image.width() / 2, 0));
    };
    const auto blend = [](Color rim) {
        const QColor fill = Palette::color(Color::surfaceSecondary, ColorScheme::light);
        const QColor line = Palette::color(rim, ColorScheme::light);
        return QColor::fromRgbF(fill.redF() * 0.4 + line.redF() * 0.6,
            fill.greenF() * 0.4 + line.greenF() * 0.6, fill.blueF() * 0.4 + line.blueF() * 0.6);
    };
    const QColor success = rimPixel(Style::success);
    const QColor info = rimPixel(Style::info);
    // Put back before the comparisons, so a failing one cannot leave the light appearance to later
    // tests.
    applyAppearance(AppAppearance::system);

    for (const auto& [drawn, expected] :
        { std::pair { success, blend(Color::success) }, std::pair { info, blend(Color::accent) } }) {
        // Two steps of 255 allow for rounding when the colours are blended.
        EXPECT_NEAR(drawn.red(), expected.red(), 2);
        EXPECT_NEAR(drawn.green(), expected.green(), 2);
        EXPECT_NEAR(drawn.blue(), expected.blue(), 2);
    }
}
