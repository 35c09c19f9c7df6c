/*
 * Merges overlapping lists of records, matched by an identity function, and checks the reported
 * outcome as well as the list left behind. Adding appends records whose identity is absent and
 * keeps existing ones as they are, while reading back only compares.
 */
#include "base/RecordMerge.h"

#include <QString>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

struct MergedRecord {
    int id = 0;
    QString text;

    bool operator==(const MergedRecord&) const = default;
};

QList<MergedRecord> numbered(int from, int count, const QString& text)
{
    QList<MergedRecord> records;
    for (int id = from; id < from + count; ++id)
        records.append({ id, text });
    return records;
}

const auto identityOf = [](const MergedRecord& record) { return record.id; };

} // namespace

// Stores of ten thousand records each, half of them shared: every record the other place holds is here
// once, in the order they came, and none here is changed.
TEST(RecordMergeTest, TenThousandRecordsMergeIntoOneStoreWithNoneLostOrDoubled)
{
    QList<MergedRecord> here = numbered(0, 10'000, "here");
    // Ids 0 to 9,999 meet ids 5,000 to 14,999, so 5,000 are shared and 15,000 remain. The new ones
    // follow on from 10,000, which is why each index equals its id below.
    const QList<MergedRecord> there = numbered(5'000, 10'000, "here");

    EXPECT_EQ(RecordMerge::merge(here, there, identityOf, RecordMerge::Mode::add), RecordMerge::Outcome::whole);

    ASSERT_EQ(here.size(), 15'000);
    for (int index = 0; index < here.size(); ++index)
        ASSERT_EQ(here[index].id, index);
    EXPECT_EQ(RecordMerge::merge(here, there, identityOf, RecordMerge::Mode::readBack),
        RecordMerge::Outcome::whole);
}

TEST(RecordMergeTest, ARecordThatDiffersHereOrIsMissingOnReadingBackIsSaidAndNothingChanges)
{
    QList<MergedRecord> here = numbered(0, 10'000, "here");
    here[9'999].text = "edited here";
    QList<MergedRecord> there = numbered(0, 10'000, "here");
    there.append({ 10'000, "only there" });
    const QList<MergedRecord> before = here;

    // Two things differ here: record 9,999 has another text and record 10,000 is absent. Reading
    // back goes first, while the list is still untouched.
    EXPECT_EQ(RecordMerge::merge(here, there, identityOf, RecordMerge::Mode::readBack),
        RecordMerge::Outcome::differs);
    EXPECT_EQ(here, before);
    // The edited record makes the outcome "differs", yet the absent record is still appended.
    EXPECT_EQ(RecordMerge::merge(here, there, identityOf, RecordMerge::Mode::add), RecordMerge::Outcome::differs);
    EXPECT_EQ(here.size(), 10'001);
    EXPECT_EQ(here[9'999].text, "edited here") << "a record here is never changed";
    EXPECT_EQ(here.last(), (MergedRecord { 10'000, "only there" }));
}
