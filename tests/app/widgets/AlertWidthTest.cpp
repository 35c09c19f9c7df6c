/*
 * Checks how a message box is sized to its informative text and how long paths in that text are
 * shortened. follow() is set up before the box is shown and takes care of the text it opens with,
 * while fit() sizes the box at once and can be called again after the text changes. The results
 * are read from the label inside the box: its width, text and tooltip.
 */
#include "widgets/AlertWidth.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// Finds the label by the object name Qt gives it. QMessageBox creates it when informative text is
// first set, so calling this earlier gives null.
QLabel* informativeLabel(const QMessageBox& box)
{
    return box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
}

TEST(AlertWidth, TheBoxTakesItsWidestLineUpToTheComfortableWidth)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Could not move"), QStringLiteral("Could not move"));
    AlertWidth::follow(box);
    const QString path = QStringLiteral("~/Code/clients/acme/shop-frontend");
    box.setInformativeText(path);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QLabel* label = informativeLabel(box);
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(path)) << "the path reads on one line";

    // The box is already open here, so the test calls fit() itself after replacing the text. The
    // label stays the same object, so the pointer taken above is still valid.
    box.setInformativeText(QStringLiteral("The folder %1 could not be moved to %1-renamed because a program "
                                          "still has files open in it, so nothing was changed.")
                               .arg(path));
    AlertWidth::fit(box);
    EXPECT_GT(label->width(), 400);
    // The 40 pixels leave some room above the comfortable width; without wrapping, this sentence
    // would run far past them.
    EXPECT_LE(label->width(), AlertWidth::comfortableWidth + 40) << "a long sentence wraps";
}

TEST(AlertWidth, APathTooWideForOneLineIsCutInItsMiddleWithTheWholePathInTheTooltip)
{
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Could not restore"), QStringLiteral("Could not restore"));
    AlertWidth::follow(box);
    const QString deep
        = QStringLiteral("/home/ann/Code/clients/acme/archive/2024/storefront-redesign/packages/"
                         "checkout-service/node_modules/.cache/webpack-build-output");
    const QString near = QStringLiteral("~/Code/shop");
    box.setInformativeText(QStringLiteral("Nothing was copied from \u201C%1\u201D to %2.").arg(deep, near));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QLabel* label = informativeLabel(box);
    ASSERT_NE(label, nullptr);
    // A precondition of the test: the path alone is wider than the limit, so wrapping between
    // words could not make it fit.
    ASSERT_GT(label->fontMetrics().horizontalAdvance(deep), AlertWidth::comfortableWidth);

    // The shortening changes the label's text itself, so it can be read back. The start and the
    // last folder of the long path survive, and the short path and the final full stop stay
    // untouched.
    const QString shown = label->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Nothing was copied from \u201C/home/ann/"))) << shown;
    EXPECT_TRUE(shown.contains(QStringLiteral("webpack-build-output\u201D to ~/Code/shop."))) << shown;
    EXPECT_FALSE(shown.contains(deep));
    EXPECT_EQ(label->toolTip(), deep) << "only the cut path, whole";
    // Takes what stands between the curly quotes, which is the shortened path without the sentence
    // around it.
    const QString cut = shown.section(u'\u201C', 1).section(u'\u201D', 0, 0);
    EXPECT_LT(label->fontMetrics().horizontalAdvance(cut), AlertWidth::comfortableWidth);
    EXPECT_LE(label->width(), AlertWidth::comfortableWidth + 40);
}

// Calls fit() on a box that was never shown. Brackets and the full stop next to a path must come
// through unchanged, and no tooltip appears when nothing was cut.
TEST(AlertWidth, PathsThatFitStayWholeWithoutATooltip)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Could not move"), QStringLiteral("Could not move"));
    box.setInformativeText(QStringLiteral("/tmp/a/b could not be moved to (/tmp/c/d)."));
    AlertWidth::fit(box);
    EXPECT_EQ(informativeLabel(box)->text(), QStringLiteral("/tmp/a/b could not be moved to (/tmp/c/d)."));
    EXPECT_TRUE(informativeLabel(box)->toolTip().isEmpty());
}

} // namespace
