// Records whose paths and names are as odd as a file system allows (very long, decoded from bytes that are
// not UTF-8, control characters, quotes) keep every record through a save and a load and through a merge
// with another place's catalog.

#include "archive/ArchiveCatalog.h"
#include "support/OddTexts.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

ArchiveRecord recordWith(const QString& odd)
{
    return { QUuid::createUuid(), QStringLiteral("web") + odd, QStringLiteral("/home/me/src/") + odd,
        ArchiveLocations::Folder { QStringLiteral("/media/stick/MossgateArchive/") + odd },
        QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), 7, std::nullopt,
        QStringLiteral("/home/me/back/") + odd };
}

ArchiveRecord plainRecord(const char* name)
{
    return recordWith(QLatin1String(name));
}

class OddRecordFieldsTest : public testing::TestWithParam<vellumtide::test::OddText> {
protected:
    QTemporaryDir dir;
    ArchiveCatalog here { dir.filePath(QStringLiteral("here/archive-catalog.json")) };
    ArchiveCatalog there { dir.filePath(QStringLiteral("there/archive-catalog.json")) };
};

TEST_P(OddRecordFieldsTest, SurvivesASaveAndALoadUnchanged)
{
    const QList<ArchiveRecord> records { plainRecord("before"), recordWith(GetParam().value),
        plainRecord("after") };
    here.save(records);
    const ArchiveCatalog::Loaded loaded = here.load();
    EXPECT_EQ(loaded.setAside, std::nullopt);
    EXPECT_EQ(loaded.records, records);
}

TEST_P(OddRecordFieldsTest, IsCarriedByAMergeAndFoundOnReadingBack)
{
    const QList<ArchiveRecord> theirs { recordWith(GetParam().value), plainRecord("theirs") };
    there.save(theirs);
    here.save({ plainRecord("ours") });
    here.merge(there.url, RecordMerge::Mode::add);
    EXPECT_EQ(here.merge(there.url, RecordMerge::Mode::readBack), RecordMerge::Outcome::whole);
    const QList<ArchiveRecord> held = here.load().records;
    ASSERT_EQ(held.size(), 3);
    EXPECT_EQ(held.mid(1), theirs);
}

INSTANTIATE_TEST_SUITE_P(EveryOddField, OddRecordFieldsTest, testing::ValuesIn(vellumtide::test::oddTexts()),
    [](const testing::TestParamInfo<vellumtide::test::OddText>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

} // namespace
