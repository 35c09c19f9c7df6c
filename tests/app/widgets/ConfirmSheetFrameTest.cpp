/*
 * Checks how a confirm sheet answers the keyboard and how it goes away: Return, Escape and Cancel
 * all reject it, and a rejected sheet deletes itself. Sheet is the smallest usable subclass,
 * adding a list and then the footer.
 */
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

TEST(ConfirmSheetFrameTest, ReturnCancelsWhereverTheFocusIs)
{
    for (const bool onConfirm : { false, true }) {
        // This sheet lives on the stack, so deferred deletions must not be sent here as they are
        // in the next test.
        Sheet sheet;
        sheet.show();
        QSignalSpy confirmed(sheet.confirmButton(), &QPushButton::clicked);
        QSignalSpy rejected(&sheet, &QDialog::rejected);
        if (onConfirm) sheet.confirmButton()->setFocus();

        QTest::keyClick(onConfirm ? static_cast<QWidget*>(sheet.confirmButton()) : &sheet, Qt::Key_Return);

        EXPECT_EQ(confirmed.count(), 0) << (onConfirm ? "focus on confirm" : "focus on Cancel");
        EXPECT_EQ(rejected.count(), 1) << (onConfirm ? "focus on confirm" : "focus on Cancel");
        // In a QDialog an autoDefault push button becomes the default when it gains focus, and
        // Return would then press it. Confirm must therefore have neither property.
        EXPECT_TRUE(sheet.cancelButton()->isDefault());
        EXPECT_FALSE(sheet.confirmButton()->isDefault() || sheet.confirmButton()->autoDefault());
    }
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
        // No event loop runs here, so the pending deletion is sent by hand before the QPointer is
        // checked for null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull()) << (byEscape ? "Escape" : "Cancel");
    }
}
