/*
 * Exercises the single current toast: posting replaces it, storing an equal one stays silent, and
 * dismissing needs its id.
 */
#include "services/ToastCenter.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace mossgate;
using Style = ToastCenter::Toast::Style;

TEST(ToastCenterTest, NewMessageReplacesTheCurrentOne)
{
    ToastCenter toasts;
    EXPECT_FALSE(toasts.current());
    toasts.post("Moved 3 items to the Trash", Style::success);
    const QUuid first = toasts.current()->id;
    // Same text and style as before, so only the fresh id tells the two toasts apart.
    toasts.post("Moved 3 items to the Trash", Style::success);

    ASSERT_TRUE(toasts.current());
    EXPECT_NE(toasts.current()->id, first);
    EXPECT_EQ(toasts.current()->message, QStringLiteral("Moved 3 items to the Trash"));
}

TEST(ToastCenterTest, StoringAnEqualValueNotifiesNobody)
{
    ToastCenter toasts;
    QSignalSpy changes(&toasts, &ToastCenter::currentChanged);
    const auto toast = ToastCenter::Toast::make("Copied path", Style::info);
    toasts.setCurrent(toast);
    // The same toast is stored again, id included; two posts of one text would differ in their
    // ids.
    toasts.setCurrent(toast);
    EXPECT_EQ(changes.count(), 1);
}

TEST(ToastCenterTest, DismissClearsOnlyTheMatchingMessage)
{
    ToastCenter toasts;
    toasts.dismiss(QUuid::createUuid());
    EXPECT_FALSE(toasts.current());

    toasts.post("Archived demo", Style::info);
    const QUuid id = toasts.current()->id;
    // An id that is not the current one leaves the message in place.
    toasts.dismiss(QUuid::createUuid());
    ASSERT_TRUE(toasts.current());
    toasts.dismiss(id);
    EXPECT_FALSE(toasts.current());
}
