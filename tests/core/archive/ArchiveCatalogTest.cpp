/*
 * Pins down how the list of archives is kept as a JSON file: the exact bytes a save writes, what a
 * load accepts, and what becomes of a file that cannot be read. Most tests save through a catalog
 * in a temporary folder, then check both the raw bytes and the records loaded back, since a round
 * trip alone would not notice a changed format. An unreadable file must be moved aside intact
 * before anything is written in its place, whether a load, a save or an update meets it first. The
 * last parts cover a full disk, two processes writing at once, and the record's own description,
 * availability and equality.
 */
#include "archive/ArchiveCatalog.h"
#include "archive/ArchiveProof.h"
#include "base/Error.h"
#include "support/ArchiveHelper.h"
#include "support/EveryKindTree.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// Turns the seconds stored in the file into a date by adding a fixed offset in milliseconds:
// at(12.5) is 12500 + 978307200000 = 978307212500 ms after the Unix epoch. The cast drops anything
// below a millisecond, so the tests use values such as 12.5 and 20.25 that come out whole.
QDateTime at(double referenceSeconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(referenceSeconds * 1000) + 978307200000LL, Qt::UTC);
}

// The id is fixed so that the saved bytes can be compared as text. Both restored fields are set
// and keptBeside is left absent.
ArchiveRecord sshRecord()
{
    return { QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"), "demo", "/home/me/src/demo",
        ArchiveLocations::Ssh { "me", "nas.local", "~/MossgateArchive" }, at(12.5), 3, at(20.25),
        QString("/home/me/demo") };
}

// Draws a new id at each call, so two calls with the same path give unequal records: a test that
// compares must hold on to the one it saved. The name is "web" whatever the path.
ArchiveRecord folderRecord(const QString& path)
{
    return { QUuid::createUuid(), "web", "/home/me/src/web", ArchiveLocations::Folder { path }, at(100), 0,
        std::nullopt, std::nullopt };
}

// A file that cannot be opened reads as empty, the same as a file without content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held and counts a short write as a failure. It makes no folders, so
// callers create the parent first.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class ArchiveCatalogTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, whose path it needs when it is initialised. The folders in this path do
    // not exist yet, so a save must create them itself.
    ArchiveCatalog catalog { dir.filePath(
        "Library/Application Support/Mossgate Dadov/archive-catalog.json") };
};

} // namespace

TEST_F(ArchiveCatalogTest, WritesSortedKeysEscapedSlashesAndNoAbsentOptionals)
{
    catalog.save({ sshRecord(), folderRecord("/Volumes/T7/MossgateArchive/web") });
    const QByteArray bytes = readAll(catalog.url);
    // The id goes in as lower case and is expected in upper case. Keys are in alphabetical order
    // at both levels, and slashes inside values are escaped.
    const QByteArray first = "[\n"
                             "    {\n"
                             "        \"agentSessionCount\": 3,\n"
                             "        \"archivedAt\": 12.5,\n"
                             "        \"id\": \"0F8FAD5B-D9CB-469F-A165-70867728950E\",\n"
                             "        \"location\": {\n"
                             "            \"ssh\": {\n"
                             "                \"basePath\": \"~\\/MossgateArchive\",\n"
                             "                \"host\": \"nas.local\",\n"
                             "                \"user\": \"me\"\n"
                             "            }\n"
                             "        },\n"
                             "        \"name\": \"demo\",\n"
                             "        \"originalPath\": \"\\/home\\/me\\/src\\/demo\",\n"
                             "        \"restoredAt\": 20.25,\n"
                             "        \"restoredPath\": \"\\/home\\/me\\/demo\"\n"
                             "    },\n";
    // Just the start is compared, because the second record has a random id.
    EXPECT_TRUE(bytes.startsWith(first)) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("restoredAt\": 0")); // the folder record has none
    // The one match is the ssh record's; an absent value written as null would make it two.
    EXPECT_EQ(bytes.count("restoredAt"), 1);
}

TEST_F(ArchiveCatalogTest, LoadsWhatItSavedInOrder)
{
    // No file exists yet: that is an empty list, not an error.
    EXPECT_TRUE(catalog.load().records.isEmpty());
    // The ssh record in the middle has the earliest archivedAt, 12.5 against 100, so a catalog
    // that sorted by date would fail here.
    const QList<ArchiveRecord> records { folderRecord("/a/web"), sshRecord(), folderRecord("/b/web") };
    catalog.save(records);
    const ArchiveCatalog::Loaded loaded = catalog.load();
    EXPECT_EQ(loaded.records, records);
    EXPECT_EQ(loaded.setAside, std::nullopt);
}

TEST_F(ArchiveCatalogTest, ReadsLenientlyWhatOtherWritersMayProduce)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(catalog.url).path()));
    // Has a lower-case id, a whole number as the date, nulls for absent values, and unknown keys
    // at three depths: "extra" in the folder, "note" beside it and "future" in the record.
    ASSERT_TRUE(write(catalog.url,
        R"([{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"demo","originalPath":"/home/me/src/demo",
            "location":{"folder":{"path":"/x/demo","extra":1},"note":"ignored"},"archivedAt":7,
            "agentSessionCount":2,"restoredAt":null,"restoredPath":null,"future":true}])"));
    const auto records = catalog.load().records;
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].location, ArchiveLocation(ArchiveLocations::Folder { "/x/demo" }));
    EXPECT_EQ(records[0].archivedAt, at(7));
    EXPECT_EQ(records[0].restoredAt, std::nullopt);
    EXPECT_EQ(records[0].restoredPath, std::nullopt);
    EXPECT_EQ(records[0].keptBeside, std::nullopt) << "a record from before lists were kept knows nothing";
}

TEST_F(ArchiveCatalogTest, KeepsWhatTheListBesideEachCopyHoldsAndWhatIdentifiesIt)
{
    ArchiveRecord onStick = folderRecord("/media/stick/MossgateArchive/web");
    // In the file these become permissions true, symbolicLinks 3, listItems 41 and listLinks 3.
    // The 64 letters stand in for a digest of the right length in hex digits.
    onStick.keptBeside = KeptBeside { true, 3, KeptBeside::List { QByteArray(64, 'a'), 41, 3 } };
    ArchiveRecord unbound = folderRecord("/media/old-stick/MossgateArchive/web");
    unbound.keptBeside = KeptBeside { true, 2 };
    ArchiveRecord onDisk = folderRecord("/srv/MossgateArchive/web");
    // Present but with default values, which differs from the absent keptBeside of the ssh record;
    // the round trip at the end must keep the two apart.
    onDisk.keptBeside = KeptBeside {};
    catalog.save({ onStick, unbound, onDisk, sshRecord() });

    // The list's values lie flat among the other keys, not in an object of their own. No size and
    // no proof were given, so neither key may appear.
    EXPECT_TRUE(
        readAll(catalog.url)
            .contains("\"keptBeside\": {\n            \"listItems\": 41,\n            \"listLinks\": 3,\n"
                      "            \"listSHA256\": \""
                + QByteArray(64, 'a')
                + "\",\n            "
                  "\"permissions\": true,\n            \"symbolicLinks\": 3\n        }"))
        << readAll(catalog.url).toStdString();
    // Matching through to the closing brace is what shows that no list key was added.
    EXPECT_TRUE(readAll(catalog.url)
                    .contains("\"keptBeside\": {\n            \"permissions\": true,\n            "
                              "\"symbolicLinks\": 2\n        }"))
        << "a record written before lists were bound stays as it was";
    EXPECT_EQ(catalog.load().records, QList({ onStick, unbound, onDisk, sshRecord() }));
}

// What the archive proved of every item and the list's size ride in the record as keys of their own,
// which records written before them lack.
TEST_F(ArchiveCatalogTest, KeepsWhatTheArchiveProvedAndTheListsSize)
{
    vellumtide::test::TempHome home;
    vellumtide::test::makeEveryKindTree(home.filePath("every kind"), false);
    ArchiveRecord proved = folderRecord("/media/stick/MossgateArchive/every kind");
    // The fourth value is the list's size in bytes. The proof is built from a digest made with
    // item detail of a real tree, as no literal here could stand for one.
    proved.keptBeside = KeptBeside { true, 3, KeptBeside::List { QByteArray(64, 'a'), 41, 3, 2048 },
        ArchiveProof::of(
            CopyDigest::ofTree(home.filePath("every kind"), {}, {}, {}, CopyDigest::Detail::Items)) };
    catalog.save({ proved, sshRecord() });

    EXPECT_TRUE(readAll(catalog.url).contains("\"listBytes\": 2048,")) << readAll(catalog.url).toStdString();
    // Only the key is looked for; that the proof survives intact is shown by the comparison of
    // records below.
    EXPECT_TRUE(readAll(catalog.url).contains("\"proof\": \"")) << readAll(catalog.url).toStdString();
    EXPECT_EQ(catalog.load().records, QList({ proved, sshRecord() }));
}

struct UnreadableCatalogCase {
    const char* name;
    const char* content;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class UnreadableCatalogTest : public ArchiveCatalogTest,
                              public testing::WithParamInterface<UnreadableCatalogCase> { };

TEST_P(UnreadableCatalogTest, LoadsEmptyAndIsSetAsideBeforeAnySave)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(catalog.url).path()));
    ASSERT_TRUE(write(catalog.url, GetParam().content));

    // The load itself moves the file away, so the name it was given must be read from this result.
    const ArchiveCatalog::Loaded loaded = catalog.load();
    EXPECT_TRUE(loaded.records.isEmpty());
    ASSERT_TRUE(loaded.setAside);
    EXPECT_TRUE(loaded.setAside->startsWith(catalog.url + ".unreadable-"));
    EXPECT_EQ(readAll(*loaded.setAside), GetParam().content);

    catalog.save({ sshRecord() });
    EXPECT_EQ(catalog.load().records, QList { sshRecord() });
    // Checked again after the save, which must neither overwrite nor remove the copy set aside.
    EXPECT_EQ(readAll(*loaded.setAside), GetParam().content);
}

// One bad record makes the whole file unreadable; it is not skipped, as the next save would then
// lose it for good. The record rows each break one rule: a location needs exactly one of folder
// and ssh, a session count must be whole, and a list digest must be well formed and come with
// listItems and listLinks. The list's size is not required in the same way: a test above loads a
// digest without one.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableCatalogTest,
    testing::Values(UnreadableCatalogCase { "not json", "{{" },
        UnreadableCatalogCase { "not an array", "{}" },
        UnreadableCatalogCase { "record without archivedAt",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"d","originalPath":"/d",
                "location":{"folder":{"path":"/x"}},"agentSessionCount":0}])" },
        UnreadableCatalogCase { "both location cases",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"d","originalPath":"/d","archivedAt":1,
                "location":{"folder":{"path":"/x"},"ssh":{"user":"u","host":"h","basePath":"b"}},
                "agentSessionCount":0}])" },
        UnreadableCatalogCase { "no location case",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"d","originalPath":"/d","archivedAt":1,
                "location":{},"agentSessionCount":0}])" },
        UnreadableCatalogCase { "fractional session count",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"d","originalPath":"/d","archivedAt":1,
                "location":{"folder":{"path":"/x"}},"agentSessionCount":1.5}])" },
        UnreadableCatalogCase { "a list digest that is not one",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"d","originalPath":"/d","archivedAt":1,
                "location":{"folder":{"path":"/x"}},"agentSessionCount":0,"keptBeside":{"permissions":true,
                "symbolicLinks":0,"listSHA256":"not hex","listItems":4,"listLinks":0}}])" },
        UnreadableCatalogCase { "a list digest without its counts",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"d","originalPath":"/d","archivedAt":1,
                "location":{"folder":{"path":"/x"}},"agentSessionCount":0,"keptBeside":{"permissions":true,
                "symbolicLinks":0,
                "listSHA256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}}])" },
        UnreadableCatalogCase { "a proof that is not one",
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"d","originalPath":"/d","archivedAt":1,
                "location":{"folder":{"path":"/x"}},"agentSessionCount":0,"keptBeside":{"permissions":false,
                "symbolicLinks":0,"proof":"bm90IGEgcHJvb2Y="}}])" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST_F(ArchiveCatalogTest, ASaveWithoutALoadStillSetsAnUnreadableFileAside)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(catalog.url).path()));
    ASSERT_TRUE(write(catalog.url, "garbage"));
    // Even an empty list must not overwrite what was there, though nothing has loaded the file
    // before.
    catalog.save({});
    // The test has no load result to take the new name from, so it looks for it by pattern.
    const QStringList aside
        = QDir(QFileInfo(catalog.url).path()).entryList({ "archive-catalog.json.unreadable-*" });
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(QFileInfo(catalog.url).path() + "/" + aside[0]), "garbage");
}

TEST(ArchiveCatalogFullDiskTest, ASaveOnAFullDiskThrowsInWordsAndKeepsEveryRecord)
{
    test::FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    const ArchiveCatalog catalog { disk.filePath("Mossgate Dadov/archive-catalog.json") };
    const QList<ArchiveRecord> three { sshRecord(), folderRecord("/mnt/a/web"), folderRecord("/mnt/b/web") };
    // Saved while there is still room; these bytes are the state the failed save must leave.
    catalog.save(three);
    const QByteArray before = readAll(catalog.url);
    ASSERT_TRUE(disk.fill());

    try {
        catalog.save(three + QList<ArchiveRecord> { folderRecord("/mnt/c/web") });
        // Reached only if the save did not throw. An exception of another type passes the handler
        // and fails the test as well.
        FAIL() << "the save reported success";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Not enough space to save the archive list. Nothing was changed.");
    }
    EXPECT_EQ(readAll(catalog.url), before);
    disk.release();
    const ArchiveCatalog::Loaded loaded = catalog.load();
    EXPECT_EQ(loaded.records, three);
    // Had the failed save left a cut-off file, this load would have set it aside.
    EXPECT_EQ(loaded.setAside, std::nullopt);
}

TEST_F(ArchiveCatalogTest, AnUpdateSetsAnUnreadableFileAsideAndStartsFromNothing)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(catalog.url).path()));
    ASSERT_TRUE(write(catalog.url, "[{\"id\": 1}]"));
    const ArchiveRecord web = folderRecord("/Volumes/T7/web");

    // The callback changes the list that was read, here an empty one as the file was unreadable.
    // The result carries both the records after the change and the path of the file set aside.
    const ArchiveCatalog::Loaded updated
        = catalog.update([&web](QList<ArchiveRecord>& records) { records.append(web); });

    EXPECT_EQ(updated.records, QList<ArchiveRecord> { web });
    ASSERT_TRUE(updated.setAside);
    EXPECT_EQ(readAll(*updated.setAside), "[{\"id\": 1}]");
    EXPECT_EQ(catalog.load().records, QList<ArchiveRecord> { web });
}

// Two windows archiving at once, each reading the list and writing it back whole, used to keep only
// the last one's records.
TEST_F(ArchiveCatalogTest, TwoProcessesAddingRecordsAtOnceKeepEveryOne)
{
    // A record from before the race, which neither process may drop.
    catalog.save({ sshRecord() });
    // Each process adds 60 records under its own prefix, "one 0" to "one 59" and "two 0" to "two
    // 59", so 121 are expected with the first one.
    const QStringList outcomes = test::ArchiveHelper::together(
        { { "catalog", catalog.url, "60", "one" }, { "catalog", catalog.url, "60", "two" } });
    EXPECT_EQ(outcomes, (QStringList { "finished 60", "finished 60" }));

    const ArchiveCatalog::Loaded loaded = catalog.load();
    EXPECT_EQ(loaded.setAside, std::nullopt);
    QStringList names;
    for (const ArchiveRecord& record : loaded.records)
        names.append(record.name);
    QStringList expected { "demo" };
    for (int n = 0; n < 60; ++n)
        expected << QString("one %1").arg(n) << QString("two %1").arg(n);
    // The order in which the two interleave is not fixed, so both lists are sorted. Sorting as
    // text puts "one 10" before "one 2", which is why the expected names need it too.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST(ArchiveRecordTest, DescribesAndChecksItsLocation)
{
    EXPECT_EQ(sshRecord().locationDescription(), "me@nas.local:~/MossgateArchive/demo");
    // Availability has three answers: yes, no, and no value for a server, which is not asked here.
    EXPECT_EQ(sshRecord().isAvailable(), std::nullopt);
    QTemporaryDir dir;
    // The trailing slash stays in the description and must not keep the folder from being found
    // once it exists.
    const ArchiveRecord folder = folderRecord(dir.filePath("web/"));
    EXPECT_EQ(folder.locationDescription(), dir.filePath("web/"));
    EXPECT_EQ(folder.isAvailable(), false);
    ASSERT_TRUE(QDir(dir.path()).mkdir("web"));
    EXPECT_EQ(folder.isAvailable(), true);
    ArchiveRecord restored = folder;
    // The id stays the same, so equality and hash must take in more than the id.
    restored.restoredAt = at(1);
    EXPECT_NE(restored, folder);
    EXPECT_NE(qHash(restored), qHash(folder));
}
