/*
 * Feeds recorded and handwritten docker output to the static parsing functions of DockerService
 * and compares the values they return, without running a docker command. Damaged reports go
 * through outcome(), which turns both a parsed snapshot and a thrown error into one line of text,
 * so that a table of cases can cover them together. The other tests look at single fields, at the
 * order of the records, and at how layer sizes are matched with build cache entries. Sizes in
 * docker's texts are decimal: 1kB is 1000 bytes.
 */
#include "docker/DockerReport.h"
#include "docker/DockerServiceError.h"

#include "core/docker/FakeDocker.h"

#include <QFile>
#include <gtest/gtest.h>

#include <limits>

using namespace vellumtide;

namespace {

QByteArray recorded(const char* name)
{
    QFile file(QStringLiteral(MOSSGATE_TEST_DATA_DIR "/docker/") + QLatin1String(name));
    // An ASSERT cannot stand in a function that returns a value, so a missing recording is
    // reported here and reading goes on with no bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// What a report reads as, in one line: the number of records, the build cache, or the kind of failure.
std::string outcome(const QByteArray& report)
{
    try {
        const DockerSnapshot s = DockerService::parseSystemDF(report);
        return QStringLiteral("images %1, containers %2, volumes %3, cache %4 entries %5/%6")
            .arg(s.images.size())
            .arg(s.containers.size())
            .arg(s.volumes.size())
            .arg(s.buildCache.entryCount)
            .arg(s.buildCache.totalBytes)
            .arg(s.buildCache.reclaimableBytes)
            .toStdString();
    } catch (const DockerServiceError& error) {
        // DockerServiceError is an Error too, so its handler has to come first; behind the other
        // one its message would be lost as "unreadable".
        return "fails: " + error.message().toStdString();
    } catch (const Error& error) {
        // The wording is left open here; it just has to be there.
        EXPECT_FALSE(error.message().isEmpty());
        return "unreadable";
    }
}

struct ReportCase {
    // Becomes the end of the test's name, so it has to be unique in its table and made of letters,
    // digits and underscores.
    const char* name;
    QByteArray report;
    const char* outcome;
};

class DamagedReports : public testing::TestWithParam<ReportCase> { };

// A section that is no array, or that holds one element that is no object, reads as empty as a
// whole: "Images":[{},"x"] gives 0 images, not 1. The sections beside it are still read, so the
// volume in the same report counts.
TEST_P(DamagedReports, ReadAsTheirValueOrFailInWords)
{
    EXPECT_EQ(outcome(GetParam().report), GetParam().outcome);
}

// The values, the recorded() call among them, are made when the tests are registered, before the
// first one runs. In the cache cases an entry counts as reclaimable when it is neither in use nor
// shared: of 1kB shared, 2kB free and 4kB both shared and in use, the total is 7000 and 2000 can
// go. An unreadable size adds an entry of 0 bytes. InUse has to be text, so a JSON true leaves its
// 1000 bytes reclaimable. Two entries of 9000000TB, 9e18 bytes each, exceed a qint64 and stop at
// its maximum.
INSTANTIATE_TEST_SUITE_P(Docker, DamagedReports,
    testing::Values(
        ReportCase { "emptyObject", "{}", "images 0, containers 0, volumes 0, cache 0 entries 0/0" },
        ReportCase { "topLevelArray", "[{\"Images\":[]}]", "fails: Docker returned an unexpected report." },
        ReportCase { "emptyOutput", "", "unreadable" },
        ReportCase { "notJson", "Error: no daemon\n", "unreadable" },
        ReportCase { "bareNumber", "42", "unreadable" }, ReportCase { "bareString", "\"x\"", "unreadable" },
        ReportCase { "cutShort", recorded("system-df-v-damaged.txt"), "unreadable" },
        ReportCase { "invalidUtf8", "{\"Images\":[{\"ID\":\"\xff\xfe\"}]}", "unreadable" },
        ReportCase { "strayStringInSection", "{\"Images\":[{},\"x\"],\"Volumes\":[{}]}",
            "images 0, containers 0, volumes 1, cache 0 entries 0/0" },
        ReportCase { "nullInSection", "{\"Containers\":[null]}",
            "images 0, containers 0, volumes 0, cache 0 entries 0/0" },
        ReportCase { "nestedArrayInSection", "{\"Volumes\":[[]]}",
            "images 0, containers 0, volumes 0, cache 0 entries 0/0" },
        ReportCase { "sectionIsAnObject", "{\"Images\":{\"ID\":\"x\"}}",
            "images 0, containers 0, volumes 0, cache 0 entries 0/0" },
        ReportCase { "unknownKeysIgnored", "{\"Other\":[1],\"Images\":[{}]}",
            "images 1, containers 0, volumes 0, cache 0 entries 0/0" },
        ReportCase { "cacheEntriesInUseOrNot",
            "{\"BuildCache\":[{\"Size\":\"1kB\",\"InUse\":\"true\"},{\"Size\":\"2kB\",\"InUse\":\"false\"},{"
            "\"Size\":\"x\"}]}",
            "images 0, containers 0, volumes 0, cache 3 entries 3000/2000" },
        ReportCase { "cacheSharedEntriesStayWithAPrune",
            "{\"BuildCache\":[{\"Size\":\"1kB\",\"Shared\":\"true\"},{\"Size\":\"2kB\",\"Shared\":\"false\"},"
            "{"
            "\"Size\":\"4kB\",\"Shared\":\"true\",\"InUse\":\"true\"}]}",
            "images 0, containers 0, volumes 0, cache 3 entries 7000/2000" },
        ReportCase { "cacheInUseAsJsonTrue",
            "{\"BuildCache\":[{\"Size\":\"1kB\",\"InUse\":true},{\"InUse\":\"True\"}]}",
            "images 0, containers 0, volumes 0, cache 2 entries 1000/1000" },
        ReportCase { "cacheSumsSaturate",
            "{\"BuildCache\":[{\"Size\":\"9000000TB\"},{\"Size\":\"9000000TB\"}]}",
            "images 0, containers 0, volumes 0, cache 2 entries 9223372036854775807/9223372036854775807" }),
    [](const auto& info) { return std::string(info.param.name); });

struct KeptLayersCase {
    const char* name;
    QList<qint64> layers;
    QList<qint64> sharedEntries; // as the report writes them: three significant digits
    // The sum of the exact sizes of the matched layers, not of the rounded entries they matched.
    qint64 kept;
};

class LayersKeptByTheBuildCache : public testing::TestWithParam<KeptLayersCase> { };

TEST_P(LayersKeptByTheBuildCache, AreTheLayersReadingAsASharedEntry)
{
    EXPECT_EQ(
        DockerService::bytesKeptByBuildCache(GetParam().layers, GetParam().sharedEntries), GetParam().kept);
}

// A layer matches when its size, rounded to three digits, is that of an entry: 1'234'567 reads as
// 1.23MB and matches 1'230'000, while 1'236'000 reads as 1.24MB and does not. Rounding can carry
// into the next unit, as 999'600'000 becomes 1GB. An entry is used up by its match, so two layers
// of 2'000'000 need two entries to count in full.
INSTANTIATE_TEST_SUITE_P(Docker, LayersKeptByTheBuildCache,
    testing::Values(KeptLayersCase { "noSharedEntry", { 3'000'000, 2'000'000 }, {}, 0 },
        KeptLayersCase { "everyLayerKept", { 2'000'000, 3'000'000 }, { 3'000'000, 2'000'000 }, 5'000'000 },
        KeptLayersCase { "roundedToThreeDigits", { 1'234'567, 4'321'000 }, { 1'230'000 }, 1'234'567 },
        KeptLayersCase { "onlyThreeDigitsMatch", { 1'236'000 }, { 1'230'000 }, 0 },
        KeptLayersCase { "thousandRoundsUpAUnit", { 999'600'000 }, { 1'000'000'000 }, 999'600'000 },
        KeptLayersCase { "bytesBelowAKilobyte", { 49 }, { 49 }, 49 },
        KeptLayersCase { "anEntryMatchesOneLayerOnly", { 2'000'000, 2'000'000 }, { 2'000'000 }, 2'000'000 },
        KeptLayersCase {
            "twoEntriesOfLikeSize", { 2'000'000, 2'000'000 }, { 2'000'000, 2'000'000 }, 4'000'000 },
        KeptLayersCase { "anEntryOfAnotherSize", { 5'000'000 }, { 41'000'000 }, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DockerReportTest, LayerSizesAreTheHistorysNonEmptyStepsInBytes)
{
    // Of six lines two sizes remain. A line that is no JSON, a size given as a number and one with
    // a unit are passed over without ending the reading, which the 49 on the last line shows.
    EXPECT_EQ(
        DockerService::parseLayerSizes(
            "{\"CreatedBy\":\"ENV A=1\",\"Size\":\"0\"}\n{\"CreatedBy\":\"COPY a /\",\"Size\":\"3000000\"}\n"
            "not json\n{\"Size\":12}\n{\"Size\":\"1.2MB\"}\n{\"Size\":\"49\"}\n"),
        (QList<qint64> { 3'000'000, 49 }))
        << "a step that changed no file, a size not in bytes: none";
}

TEST(DockerReportTest, TheRecordedReportReadsSortedWithItsBuildCacheFolded)
{
    const DockerSnapshot snapshot = DockerService::parseSystemDF(recorded("system-df-v.json"));
    // An ASSERT, since the lines below index into the list and must not run on a shorter one.
    ASSERT_EQ(snapshot.images.size(), 4);
    EXPECT_EQ(snapshot.images[0].displayName(), "node:20") << "its unique size 1e+03MB reads as 1 GB";
    EXPECT_EQ(snapshot.images[0].uniqueBytes, 1'000'000'000);
    const DockerImage& web = snapshot.images[1];
    EXPECT_EQ(web.id, test::RecordedDocker::webImage);
    EXPECT_EQ(web.sizeBytes, 1'200'000'000);
    // The order goes by this figure, largest first, so web with its 523.4MB stands behind the 1 GB
    // of node.
    EXPECT_EQ(web.uniqueBytes, 523'400'000);
    EXPECT_EQ(web.createdAt, QDateTime(QDate(2024, 1, 15), QTime(9, 23, 45), Qt::UTC));
    // The names come from a separate listing, read by parseImageReferences; the report alone
    // leaves them empty.
    EXPECT_TRUE(web.references.isEmpty());
    // With no name to show, the display name is twelve hex digits.
    EXPECT_EQ(snapshot.images[3].displayName(), "4ca2d821beb2");
    EXPECT_TRUE(snapshot.images[3].isDangling());
    EXPECT_EQ(snapshot.images[2].containerCount, 1);

    ASSERT_EQ(snapshot.containers.size(), 2);
    EXPECT_EQ(snapshot.containers[0].name, "shop-db-1");
    EXPECT_EQ(snapshot.containers[0].composeProject, "shop");
    EXPECT_EQ(snapshot.containers[1].sizeBytes, 1200) << "only the first word of the size counts";
    EXPECT_EQ(snapshot.containers[1].composeProject, std::nullopt);

    ASSERT_EQ(snapshot.volumes.size(), 3);
    EXPECT_EQ(snapshot.volumes[0].name, "scratch-data");
    EXPECT_EQ(snapshot.volumes[1].containerCount, 1);
    EXPECT_TRUE(snapshot.volumes[2].isAnonymous);
    EXPECT_EQ(snapshot.volumes[2].sizeBytes, 0) << "N/A";

    // The 523'000 bytes between the total and the reclaimable sum are the one shared entry, which
    // is also listed by itself at the end, in the form that bytesKeptByBuildCache takes.
    EXPECT_EQ(snapshot.buildCache,
        (DockerBuildCache { 3, 2'200'523'000, 2'200'000'000,
            QDateTime(QDate(2024, 6, 12), QTime(8, 0), Qt::UTC), { 523'000 } }));
    // Not part of this report; parseImagesTotal reads it from another command's output.
    EXPECT_EQ(snapshot.imageTotalBytes, std::nullopt);
}

TEST(DockerReportTest, RecordFieldsFallBackToTheirDefaults)
{
    const DockerSnapshot snapshot = DockerService::parseSystemDF(
        R"({"Images":[{"ID":7,"Containers":2,"Size":100,"CreatedAt":null,"Repository":null,"Tag":"N/A"}],
            "Containers":[{"Labels":"com.docker.compose.project="}],
            "Volumes":[{"Name":"v","Links":"N/A","Labels":"com.docker.volume.anonymous="}]})");
    // The numeric ID 7 is taken over as the text "7", a null becomes an empty text, and the "N/A"
    // of the tag stays as it is.
    EXPECT_EQ(snapshot.images.constFirst(),
        (DockerImage { .id = "7", .repository = "", .tag = "N/A", .containerCount = 2 }))
        << "a bare number is a count but never a size, which needs a unit";
    // A compose label with nothing after its "=" names no project, so the container equals a
    // default one.
    EXPECT_EQ(snapshot.containers.constFirst(), DockerContainer {});
    // For the anonymous label its presence is enough, even with an empty value. Links of "N/A"
    // count as 0.
    EXPECT_EQ(snapshot.volumes.constFirst(), (DockerVolume { .name = "v", .isAnonymous = true }));
}

TEST(DockerReportTest, TheListingGivesEachIdItsNamesOnceInLineOrder)
{
    // The entry "e" follows U+2028 instead of a newline, so it is found only if that character
    // ends a line as well. The line before it is an array and is passed over.
    const QString listing = QStringLiteral(R"({"ID":"a","Repository":"web","Tag":"1"}
not json
{"ID":"a","Repository":"web","Tag":"latest"}
{"ID":"a","Repository":"web","Tag":"1"}
{"ID":"b","Repository":"<none>","Tag":"<none>"}
{"ID":"c","Repository":"api","Tag":"<none>"}
{"ID":3,"Repository":"num","Tag":"1"}
[{"ID":"d","Repository":"arr","Tag":"1"}])")
        + QChar(0x2028) + QStringLiteral(R"({"ID":"e","Repository":"sep","Tag":"1"})");
    const QHash<QString, QStringList> names = DockerService::parseImageReferences(listing);
    EXPECT_EQ(
        names, (QHash<QString, QStringList> { { "a", { "web:1", "web:latest" } }, { "e", { "sep:1" } } }));
}

TEST(DockerReportTest, TheRecordedListingNamesEveryTaggedImage)
{
    const QHash<QString, QStringList> names = DockerService::parseImageReferences(recorded("image-ls.jsonl"));
    EXPECT_EQ(names.value(test::RecordedDocker::webImage), (QStringList { "web:1.4", "web:latest" }));
    EXPECT_FALSE(names.contains(test::RecordedDocker::danglingImage));
    // The recorded report has four images; the dangling one gets no entry here, not an empty list.
    EXPECT_EQ(names.size(), 3);
}

TEST(DockerReportTest, TheImagesTotalIsTheFirstImagesLineWithATextSize)
{
    EXPECT_EQ(DockerService::parseImagesTotal(recorded("system-df.jsonl")), 2'218'000'000);
    // The container line is of another type and the 5 is no text, so 2kB is the first match and
    // the 3kB after it is not looked at.
    EXPECT_EQ(DockerService::parseImagesTotal(R"({"Type":"Containers","Size":"1GB"}
{"Type":"Images","Size":5}
{"Type":"Images","Size":"2kB"}
{"Type":"Images","Size":"3kB"})"),
        2000);
    // An unreadable size on a matching line is 0, while std::nullopt means that no line matched.
    EXPECT_EQ(DockerService::parseImagesTotal(R"({"Type":"Images","Size":"N/A"})"), 0) << "present, as 0";
    EXPECT_EQ(DockerService::parseImagesTotal(R"({"Type":"Local Volumes","Size":"1GB"})"), std::nullopt);
    EXPECT_EQ(DockerService::parseImagesTotal("garbage"), std::nullopt);
}

} // namespace
