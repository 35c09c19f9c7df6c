#include "widgets/AlertWidth.h"

#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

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

    box.setInformativeText(QStringLiteral("The folder %1 could not be moved to %1-renamed because a program "
                                          "still has files open in it, so nothing was changed.")
                               .arg(path));
    AlertWidth::fit(box);
    EXPECT_GT(label->width(), 400);
    EXPECT_LE(label->width(), AlertWidth::comfortableWidth + 40) << "a long sentence wraps";
}

} // namespace
