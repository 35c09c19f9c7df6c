/*
 * Checks that the stored spellings of the app record enums convert both ways without loss, and
 * that the size totals add up.
 */
#include "apps/AppRemovalOutcome.h"
#include "apps/BrewOutdatedItem.h"
#include "apps/InstalledApp.h"

#include <gtest/gtest.h>

using namespace vellumtide;
using Kind = AppDataItem::Kind;

TEST(AppRecordsTest, RawValuesReadBackExactly)
{
    // Order counts as much as spelling here: the loop casts the index to Kind, so "caches" at
    // index 1 must match the enumerator with value 1.
    const QStringList kinds { "applicationSupport", "caches", "containers", "groupContainers", "preferences",
        "savedState", "logs", "httpStorages", "webKit", "launchAgents" };
    for (int i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(toString(Kind(i)), kinds[i]);
        EXPECT_EQ(appDataKindFromString(kinds[i]), Kind(i));
    }
    for (const QString& source : QStringList { "appStore", "homebrew", "apple", "other" })
        EXPECT_EQ(toString(*appSourceFromString(source)), source);
    EXPECT_EQ(toString(*brewItemKindFromString("cask")), "cask");
    EXPECT_EQ(toString(*appRemovalMethodFromString("homebrew")), "homebrew");
    // Matching is exact: a capital letter, an empty string or a trailing space yields no value.
    for (const QString& wrong : QStringList { "Caches", "", "formula " }) {
        EXPECT_FALSE(appDataKindFromString(wrong));
        EXPECT_FALSE(appSourceFromString(wrong));
        EXPECT_FALSE(brewItemKindFromString(wrong));
        EXPECT_FALSE(appRemovalMethodFromString(wrong));
    }
}

TEST(AppRecordsTest, TotalsAddTheBundleAndItsData)
{
    InstalledApp app;
    app.sizeBytes = 1000;
    app.data = { { Kind::caches, "/h/Library/Caches/x", 200, true },
        { Kind::logs, "/h/Library/Logs/X", 30, false } };
    // Both items count whatever their last flag says: 200 + 30 = 230, and 1000 + 230 = 1230.
    EXPECT_EQ(app.dataBytes(), 230);
    EXPECT_EQ(app.totalBytes(), 1230);
    EXPECT_EQ((OrphanedAppData { "com.gone.app", app.data }).totalBytes(), 230);
    EXPECT_EQ(
        (BrewOutdatedItem { BrewOutdatedItem::Kind::formula, "git", "1", "2", false }).id(), "formula:git");
}
