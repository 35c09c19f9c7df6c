#include "widgets/ConfirmSheetFrame.h"
#include "widgets/TintedButton.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace mossgate;

namespace {

class Sheet final : public ConfirmSheetFrame {
public:
    Sheet()
        : ConfirmSheetFrame(QStringLiteral("Delete Permanently"), {}, nullptr)
    {
        addScrollingList(QStringLiteral("doomedList"));
        addFooter();
    }
};

} // namespace

TEST(ConfirmSheetFrameTest, ReturnNeverConfirmsWhereverTheFocusIs)
{
    Sheet sheet;
    sheet.show();
    QSignalSpy confirmed(sheet.confirmButton(), &QPushButton::clicked);

    QTest::keyClick(&sheet, Qt::Key_Return);
    QTest::keyClick(&sheet, Qt::Key_Enter);
    sheet.confirmButton()->setFocus();
    QTest::keyClick(sheet.confirmButton(), Qt::Key_Return);

    EXPECT_EQ(confirmed.count(), 0);
    EXPECT_FALSE(sheet.confirmButton()->isDefault());
    EXPECT_FALSE(sheet.cancelButton()->autoDefault());
    EXPECT_TRUE(sheet.isVisible());
}

TEST(ConfirmSheetFrameTest, EscapeAndCancelRejectAndTheSheetDeletesItself)
{
    for (const bool byEscape : { true, false }) {
        QPointer<Sheet> sheet = new Sheet;
        sheet->show();
        QSignalSpy rejected(sheet.data(), &QDialog::rejected);

        if (byEscape)
            QTest::keyClick(sheet.data(), Qt::Key_Escape);
        else
            sheet->cancelButton()->click();

        EXPECT_EQ(rejected.count(), 1) << (byEscape ? "Escape" : "Cancel");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull()) << (byEscape ? "Escape" : "Cancel");
    }
}
