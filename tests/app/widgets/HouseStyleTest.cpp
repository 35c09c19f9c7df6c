/*
 * Checks how standard controls look in the light and the dark appearance, mostly by grabbing them
 * and reading pixels. It covers the focus ring, the checkbox's box and border, and names that look
 * like markup. The fixture applies the appearance before a test builds its widgets and returns to
 * the system's afterwards. Ring tests need an active window and must move focus with the Tab key,
 * since focus gained by a click shows no ring.
 */
#include "app/widgets/ContrastAudit.h"
#include "widgets/AppAppearance.h"
#include "widgets/Palette.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// Whether any pixel of `widget` as it shows now has the accent colour.
bool showsAccent(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    const QRgb accent = Palette::color(Color::accent).rgb();
    // The alpha bits are set because QColor::rgb() is opaque. The match is exact, so a pixel where
    // the accent is blended with another colour does not count.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xff000000) == accent) return true;
    return false;
}

class HouseStyleTest : public testing::TestWithParam<AppAppearance> {
protected:
    void SetUp() override { applyAppearance(GetParam()); }
    void TearDown() override { applyAppearance(AppAppearance::system); }
};

TEST_P(HouseStyleTest, TabShowsARingOnEachControlItReaches)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* push = new QPushButton(QStringLiteral("Back"));
    auto* tool = new QToolButton;
    tool->setText(QStringLiteral("Reload"));
    tool->setFocusPolicy(Qt::StrongFocus);
    auto* check = new QCheckBox(QStringLiteral("Include"));
    auto* combo = new QComboBox;
    combo->addItem(QStringLiteral("System"));
    // Tab follows the order in which controls become children of the window, which is the order of
    // this list.
    for (QWidget* control : std::initializer_list<QWidget*> { push, tool, check, combo })
        layout->addWidget(control);
    window.show();
    window.activateWindow();
    // Without an active window no widget has the focus, and the key clicks below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    push->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(showsAccent(*push)) << "a click gives focus without a ring";

    // Starts after the push button and comes round to it last, so the control that showed no ring
    // after a click must show one after Tab.
    for (QWidget* control : std::initializer_list<QWidget*> { tool, check, combo, push }) {
        EXPECT_FALSE(showsAccent(*control)) << control->metaObject()->className() << " before Tab";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Stops the test here, since the next round sends its Tab to whichever widget has the
        // focus.
        ASSERT_EQ(QApplication::focusWidget(), control);
        EXPECT_TRUE(showsAccent(*control)) << control->metaObject()->className();
    }
}

// A row's checkbox has no label, and its ring goes round the box: apart from it, with the row's colour
// between, since on the box's edge it would melt into a ticked box's fill.
TEST_P(HouseStyleTest, ARowsTickedCheckboxShowsItsRingApartFromTheBox)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* check = new QCheckBox;
    check->setChecked(true);
    layout->addWidget(before);
    layout->addWidget(check);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), check);

    QStyleOptionButton option;
    option.initFrom(check);
    const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    const QImage image = check->grab().toImage();
    const QRgb accent = Palette::color(Color::accent).rgb();
    // Looks along one line of pixels only, the one through the middle of the box.
    const auto isAccent = [&](int x) { return (image.pixel(x, box.center().y()) | 0xff000000) == accent; };
    EXPECT_TRUE(isAccent(box.center().x())) << "the ticked box";
    bool ring = false;
    // With the box's left edge at 6, the ring is sought at 0 to 3, and the check after it requires
    // 4 and 5 to be free of the accent.
    for (int x = 0; x < box.left() - 2; ++x)
        ring = ring || isAccent(x);
    EXPECT_TRUE(ring) << "a ring left of the box";
    EXPECT_FALSE(isAccent(box.left() - 2) || isAccent(box.left() - 1)) << "the row's colour between";
}

TEST_P(HouseStyleTest, AnUntickedCheckboxBorderStandsOutFromTheRow)
{
    QCheckBox check;
    // The checkbox stands alone here, so it paints the row's surface colour behind itself.
    check.setAutoFillBackground(true);
    QPalette row = check.palette();
    row.setColor(QPalette::Window, Palette::color(Color::surface));
    check.setPalette(row);
    check.resize(24, 24);
    const QImage image = check.grab().toImage();
    // A colour against itself gives 1, the lowest ratio there is. With no text and no tick only
    // the box can raise it, and one pixel at 3:1 is enough.
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest,
                test::contrastRatio(QColor::fromRgb(image.pixel(x, y)), Palette::color(Color::surface)));
    EXPECT_GE(strongest, 3.0);
}

// Names are the user's (a project, an app, a device): one that reads as a tag shows as it is, in a page's
// label and in a question's words alike, as a label told to show plain text shows it.
TEST_P(HouseStyleTest, ANameThatReadsAsMarkupShowsAsItIs)
{
    const QString name = QStringLiteral("web<b>01</b> <a href=\"file:///etc\">x</a>");
    QLabel plain(name);
    plain.setTextFormat(Qt::PlainText);
    // Keeps QLabel's own text format, which by default detects markup, while the label above is
    // the reference for plain text.
    QLabel label(name);
    plain.show();
    label.show();
    EXPECT_EQ(label.sizeHint(), plain.sizeHint());
    EXPECT_EQ(label.grab().toImage(), plain.grab().toImage());

    QMessageBox question(QMessageBox::Question, name, name, QMessageBox::Cancel);
    question.setInformativeText(name + QStringLiteral("\nwill be stopped."));
    question.show();
    // These are the object names Qt gives the message box's inner labels. Should a name not be
    // found, the assertion stops the test before the null pointer is used.
    for (const char* part : { "qt_msgbox_label", "qt_msgbox_informativelabel" }) {
        const auto* shown = question.findChild<QLabel*>(part);
        ASSERT_NE(shown, nullptr) << part;
        EXPECT_EQ(shown->textFormat(), Qt::PlainText) << part;
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, HouseStyleTest,
    testing::Values(AppAppearance::light, AppAppearance::dark),
    [](const auto& info) { return toString(info.param).toStdString(); });

} // namespace
