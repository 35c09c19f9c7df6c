/*
 * Checks sortByPath, which reorders a list of path strings in place, by code point rather than by
 * UTF-16 unit, and keeps equal paths in their given order.
 */
#include "base/UrlSorting.h"

#include <gtest/gtest.h>

using namespace vellumtide;

TEST(UrlSortingTest, PrefixComesBeforeLongerPathsAndOrderIsByCharacter)
{
    QStringList paths { "/p/b", "/p/a0", "/p/a/x", "/p/B", "/p/a", "/p" };
    sortByPath(paths);
    // '/' is U+002F and '0' is U+0030, so "/p/a/x" precedes "/p/a0".
    EXPECT_EQ(paths, QStringList({ "/p", "/p/B", "/p/a", "/p/a/x", "/p/a0", "/p/b" }));
}

TEST(UrlSortingTest, CharactersBeyondTheBasicPlaneSortAfterTheRest)
{
    // In UTF-16 this begins with the surrogate 0xD83D, below 0xE000, so comparing code units would
    // reverse the expected order.
    const QString emoji = QString::fromUtf8("/p/\xF0\x9F\x98\x80"); // U+1F600
    const QString privateUse = QString::fromUtf8("/p/\xEE\x80\x80"); // U+E000
    QStringList paths { emoji, privateUse };
    sortByPath(paths);
    EXPECT_EQ(paths, QStringList({ privateUse, emoji }));
}

TEST(UrlSortingTest, KeepsEqualPathsInTheirOrderAndAcceptsEmptyLists)
{
    QString first = "/same";
    QString second = QStringLiteral("/sa") + "me"; // equal text, another string object
    QStringList paths { "/z", first, second };
    sortByPath(paths);
    EXPECT_EQ(paths, QStringList({ "/same", "/same", "/z" }));
    // Equal texts compare alike, so the data pointer, which copies of a QString share, tells which
    // one came first.
    EXPECT_EQ(paths[0].constData(), first.constData());

    QStringList none;
    sortByPath(none);
    EXPECT_TRUE(none.isEmpty());
}
