#include "widgets/WholeOnScreen.h"

#include "support/TestNames.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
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
    const QRect available(0, 25, 1600, 975);
    EXPECT_EQ(WholeOnScreen::fitted(GetParam().frame, available), GetParam().fitted);
}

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
    void SetUp() override { WholeOnScreen::fitEveryWindow(*owner); }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The application's part that keeps windows whole while it lives.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
};

TEST_F(WindowOnScreen, AWindowPlacedBelowTheScreensEdgeOpensWhole)
{
    QWidget window(nullptr, Qt::Window);
    window.setFixedSize(620, 332);
    window.move(available().left() + 40, available().bottom() - 100);
    window.show();
    EXPECT_TRUE(available().contains(window.frameGeometry()))
        << described(window.frameGeometry()) << " outside " << described(available());
    EXPECT_EQ(window.size(), QSize(620, 332));

    window.hide();
    window.move(available().right() - 10, available().top() + 10);
    window.show();
    EXPECT_TRUE(available().contains(window.frameGeometry())) << "again at each showing";
}

TEST_F(WindowOnScreen, NothingIsFittedOnceTheOwnerIsGone)
{
    QWidget window(nullptr, Qt::Window);
    window.setFixedSize(300, 200);
    owner.reset();
    const QPoint below(available().left(), available().bottom() - 50);
    window.move(below);
    window.show();
    EXPECT_EQ(window.pos(), below);
}

TEST_F(WindowOnScreen, ADialogTallerThanTheScreenIsMadeToFit)
{
    QDialog dialog;
    dialog.resize(300, available().height() + 400);
    dialog.move(available().topLeft() + QPoint(20, 200));
    dialog.show();
    EXPECT_TRUE(available().contains(dialog.frameGeometry()))
        << described(dialog.frameGeometry()) << " outside " << described(available());
}

} // namespace
