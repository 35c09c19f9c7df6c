// A Hugging Face hub entry goes with what the hub lays out in it (blobs, snapshots of links, refs,
// .no_exist, lock files); anything else in it is the user's, stays and is named; an entry the hub downloaded
// nothing into is no model at all, and a model is dated by its download, never by its folder.

#include "aimodels/AIModelCatalog.h"

#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

const QString blobDigest = QString(64, u'b');
const QString revision = QString(40, u'c');

// What the hub writes for one downloaded model, below its entry.
void writeDownload(const vellumtide::test::TempHome& home, const QString& entry)
{
    home.writeFile(entry + "/blobs/" + blobDigest, QByteArray(8192, 'w'));
    home.makeSymlink(entry + "/snapshots/" + revision + "/model.safetensors", "../../blobs/" + blobDigest);
    home.writeFile(entry + "/refs/main", revision.toUtf8());
    home.writeFile(entry + "/.no_exist/" + revision + "/tokenizer.json");
    home.writeFile(entry + "/" + blobDigest + ".lock");
}

struct EntryCase {
    std::string name;
    QString entry; // below the hub
    bool download = true; // the hub's own files written first
    QStringList extra; // the user's files, below the entry
    std::optional<QStringList> kept; // none: not listed at all
};

class HuggingFaceEntryTest : public testing::TestWithParam<EntryCase> { };

TEST_P(HuggingFaceEntryTest, GoesWithTheHubsOwnAndNamesTheRest)
{
    const EntryCase& param = GetParam();
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString hub = ".cache/huggingface/hub/";
    const QString entry = hub + param.entry;
    if (param.download) writeDownload(home, entry);
    for (const QString& file : param.extra)
        home.writeFile(entry + "/" + file, "the user's\n");

    const std::optional<AIModel> model = AIModelCatalog::huggingFaceModel(home.filePath(entry));
    ASSERT_EQ(model.has_value(), param.kept.has_value());
    if (!model) return;
    QStringList kept;
    for (const QString& path : model->keptFiles)
        kept << QDir(home.filePath(entry)).relativeFilePath(path);
    EXPECT_EQ(kept, *param.kept);
    // What is measured and goes is what the entry holds besides what stays.
    const AIModelCatalog::ModelFolderParts parts = AIModelCatalog::huggingFaceEntryParts(home.filePath(entry));
    EXPECT_EQ(parts.kept, model->keptFiles);
    EXPECT_EQ(parts.own.size() + parts.kept.size(),
        QDir(home.filePath(entry)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

const EntryCase entryCases[] = {
    { "a download alone", "models--org--tiny", true, {}, QStringList {} },
    { "a download with the user's notes and data beside it", "models--me--tuned", true,
        { "TRAINING-NOTES.md", "train-data.jsonl" }, QStringList { "TRAINING-NOTES.md", "train-data.jsonl" } },
    { "a hand-made model with no download", "models--me--mine", false,
        { "TRAINING-NOTES.md", "train-data.jsonl", "snapshots/main/model.safetensors" }, std::nullopt },
    { "a data set holding only the user's table", "datasets--me--survey", false, { "survey.csv" }, std::nullopt },
    { "a file of the user's among a snapshot's links", "models--org--tiny", true,
        { "snapshots/" + revision + "/notes.md" }, QStringList { "snapshots" } },
    { "a named file among the blobs", "models--org--tiny", true, { "blobs/results.csv" }, QStringList { "blobs" } },
    { "a folder of the user's", "models--org--tiny", true, { "experiments/run1/log.txt" },
        QStringList { "experiments" } },
    { "a lock file with content", "models--org--tiny", true, { "mine.lock" }, QStringList { "mine.lock" } },
};

INSTANTIATE_TEST_SUITE_P(EveryEntry, HuggingFaceEntryTest, testing::ValuesIn(entryCases),
    [](const testing::TestParamInfo<EntryCase>& info) { return vellumtide::test::caseName(info.param.name); });

TEST(HuggingFaceEntryDate, IsTheDownloadsNeverTheFolders)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString entry = ".cache/huggingface/hub/models--org--tiny";
    writeDownload(home, entry);
    const QDateTime downloaded = QDateTime::currentDateTimeUtc().addDays(-3);
    QFile blob(home.filePath(entry + "/blobs/" + blobDigest));
    ASSERT_TRUE(blob.open(QIODevice::ReadWrite));
    ASSERT_TRUE(blob.setFileTime(downloaded, QFileDevice::FileModificationTime));
    blob.close();
    home.writeFile(entry + "/TRAINING-NOTES.md", "written today\n");

    const std::optional<AIModel> model = AIModelCatalog::huggingFaceModel(home.filePath(entry));
    ASSERT_TRUE(model);
    ASSERT_TRUE(model->modifiedAt);
    EXPECT_EQ(model->modifiedAt->toSecsSinceEpoch(), downloaded.toSecsSinceEpoch());
}

} // namespace

// A stopped drive (a dead sshfs, a hung share) mounted in an entry: the models page reads the entry within a
// bound, and the drive's folder is the user's and stays.
TEST(HuggingFaceEntryStoppedDriveTest, ReadsTheEntryWithoutWaitingAndKeepsTheDrive)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString entry = home.filePath(".cache/huggingface/hub/models--org--model");
    writeDownload(home, ".cache/huggingface/hub/models--org--model");
    vellumtide::test::StoppedFuseDrive drive(entry);
    if (!drive.stopAfterWriting("photos/a.jpg", "jpg"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());

    std::optional<AIModel> model;
    EXPECT_TRUE(drive.finishesWhileStopped(20, [&] { model = AIModelCatalog::huggingFaceModel(entry); }))
        << "reading the entry";
    ASSERT_TRUE(model);
    EXPECT_EQ(model->keptFiles, QStringList { QFileInfo(drive.path()).path() });
}
