// Trained model weights are the user's wherever they lie: a folder holding them is never pre-ticked, and a
// project holding them where git ignores them is not offered as re-clonable, at the scan or at the recheck
// right before the Trash.

#include "core/scan/ScanEngineTestSupport.h"

#include "scan/ModelWeights.h"
#include "scan/ProjectExaminer.h"

#include "support/FixtureTree.h"
#include "support/TestNames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace vellumtide;
using namespace vellumtide::test;
using testsupport::makeTree;

namespace {

// A file name and the verdict expected of it. Nothing is written to disk for these cases:
// isWeightsFile gets names only.
struct WeightsName {
    const char* name;
    QString file;
    // Names lying beside the file. They settle an ambiguous suffix: pytorch_model.bin counts next
    // to config.json, firmware.bin next to firmware.map does not.
    QSet<QString> siblings;
    bool weights;
};

class ModelWeightsNameTest : public ::testing::TestWithParam<WeightsName> { };

TEST_P(ModelWeightsNameTest, KnowsWeightsByTheirNames)
{
    EXPECT_EQ(ModelWeights::isWeightsFile(GetParam().file, GetParam().siblings), GetParam().weights);
}

// The negative cases mark the edges of the match. "receipt" ends in pt but has no dot, ".pt" has
// nothing before its suffix, and messages.pb shares its suffix with saved_model.pb, which counts
// by its whole name. BEST.PTH shows that case does not matter.
INSTANTIATE_TEST_SUITE_P(Names, ModelWeightsNameTest,
    ::testing::Values(WeightsName { "safetensors", "model.safetensors", {}, true },
        WeightsName { "a PyTorch checkpoint", "ckpt.pt", {}, true },
        WeightsName { "a PyTorch state in capitals", "BEST.PTH", {}, true },
        WeightsName { "a Lightning checkpoint", "epoch=3-step=400.ckpt", {}, true },
        WeightsName { "GGUF", "tiny-q4_k_m.gguf", {}, true }, WeightsName { "ONNX", "model.onnx", {}, true },
        WeightsName { "Keras", "model.keras", {}, true },
        WeightsName { "HDF5 weights", "weights.h5", {}, true },
        WeightsName { "TensorFlow Lite", "model.tflite", {}, true },
        WeightsName { "Core ML", "Classifier.mlmodel", {}, true },
        WeightsName { "joblib", "forest.joblib", {}, true },
        WeightsName { "a TensorFlow checkpoint index", "model.ckpt-1000.index", {}, true },
        WeightsName { "a TensorFlow variables shard", "variables.data-00000-of-00001", {}, true },
        WeightsName { "a TensorFlow saved model", "saved_model.pb", {}, true },
        WeightsName { "a bin beside the model's config", "pytorch_model.bin", { "config.json" }, true },
        WeightsName { "a bin alone", "firmware.bin", { "firmware.map" }, false },
        WeightsName { "a protocol buffer", "messages.pb", {}, false },
        WeightsName { "a script", "train.py", {}, false },
        WeightsName { "a name that only ends in pt", "receipt", {}, false },
        WeightsName { "a bare suffix", ".pt", {}, false },
        WeightsName { "a bundle", "bundle.js", {}, false }),
    [](const ::testing::TestParamInfo<WeightsName>& info) { return caseName(info.param.name); });

// A look has three answers, and `unknown` must stay apart from `none`: a folder that was not read
// to its end cannot be said to hold no weights.
TEST(ModelWeightsLookTest, SaysUnknownWhenItCannotReadEverything)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QStringList many;
    // Makes chunk-0.js to chunk-11.js, exactly twelve entries, which the limits of 10 and 12 below
    // depend on.
    for (int index = 0; index < 12; ++index)
        many.append(QStringLiteral("big/chunk-%1.js").arg(index));
    // The weights lie five folders below `deep`, so a look that stopped at the upper levels would
    // miss them.
    makeTree(root.path(),
        many + QStringList { "deep/a/b/c/d/e/model.safetensors", "plain/bundle.js", "locked/x.js" });
    // Stands in for a folder without read permission, which mode bits would not give when the
    // tests run as root. It fails as openat does, with -1 and errno set, and matches both a bare
    // name and a path ending in it, so it works whichever form it is called with.
    const DirectoryOpener refusingLocked = [](int dirFd, const char* name) {
        if (std::strcmp(name, "locked") == 0 || QByteArray(name).endsWith("/locked")) {
            errno = EACCES;
            return -1;
        }
        return DirectoryReader::openDirectoryAt(dirFd, name);
    };

    EXPECT_EQ(ModelWeights::lookIn(root.filePath("deep")), ModelWeights::Finding::weights);
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("plain")), ModelWeights::Finding::none);
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("big"), {}, 10), ModelWeights::Finding::unknown)
        << "past the limit nothing is known";
    // The limit is inclusive: twelve files under a limit of 12 are read in full, so the answer is
    // certain.
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("big"), {}, 12), ModelWeights::Finding::none);
    // x.js in there is harmless, but the look cannot get that far to see it.
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("locked"), refusingLocked), ModelWeights::Finding::unknown);
    // The path may also be a file, which is then judged itself.
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("deep/a/b/c/d/e/model.safetensors")),
        ModelWeights::Finding::weights);
}

// What a training run left in a folder of the project, and what the scan must make of it.
struct TrainedCase {
    const char* name;
    QStringList files; // relative to the repository, all ignored
    // Each entry reads name:kind:confidence. A case says that the project is not offered by
    // leaving out "repo:wholeProject:reclonable", because the whole list is compared.
    QStringList items; // itemSummaries(), the whole-project offer included
};

// A fully synced repository whose .gitignore ignores the usual output folders; the case's files land there.
class TrainedWeightsScanTest : public ::testing::TestWithParam<TrainedCase> { };

TEST_P(TrainedWeightsScanTest, NeverPreTicksWeightsNorOffersTheProjectWithoutThem)
{
    GitRepoBuilder repo;
    repo.write("pyproject.toml", "[project]\nname = \"trainer\"\n")
        .write("train.py", "print('training')\n")
        .write(".gitignore", "out/\noutput/\n.cache/\nnode_modules/\n")
        .commit();
    // Everything committed is pushed before the case's files are made, so no unpushed work can be
    // the reason when the whole-project offer is missing.
    repo.addBareRemote();
    repo.push();
    makeTree(repo.path(), GetParam().files);

    const RecordedScan log = recordScan(repo.path());

    expectEngineOrder(log);
    const QString project = canonical(repo.path());
    const QList<CleanableItem> items = *log.itemsOf(project);
    EXPECT_EQ(itemSummaries(items), GetParam().items);
    // Checked in both directions: an item at caution must carry the flag, and one at another
    // confidence, the whole-project offer included, must not.
    for (const CleanableItem& item : items)
        EXPECT_EQ(item.mayHoldModelWeights, item.confidence == CleanConfidence::caution)
            << qPrintable(item.name);
}

INSTANTIATE_TEST_SUITE_P(Runs, TrainedWeightsScanTest,
    ::testing::Values(TrainedCase { "a checkpoint in an ignored out", { "out/ckpt.pt", "out/train.log" },
                          { "out:buildOutput:caution" } },
        TrainedCase { "a checkpoint folder in an ignored output",
            { "output/checkpoint-500/model.safetensors", "output/checkpoint-500/config.json" },
            { "output:buildOutput:caution" } },
        TrainedCase { "a PyTorch bin beside its config",
            { "output/final/pytorch_model.bin", "output/final/config.json" },
            { "output:buildOutput:caution" } },
        TrainedCase { "a TensorFlow checkpoint",
            { "out/model.ckpt-1000.index", "out/model.ckpt-1000.data-00000-of-00001" },
            { "out:buildOutput:caution" } },
        TrainedCase {
            "a model in the project's cache", { ".cache/hub/tiny.gguf" }, { ".cache:cache:caution" } },
        TrainedCase { "build output only", { "out/bundle.js", "out/firmware.bin" },
            { "out:buildOutput:safe", "repo:wholeProject:reclonable" } },
        TrainedCase { "a package's model among the dependencies", { "node_modules/detector/model.onnx" },
            { "node_modules:dependencies:safe", "repo:wholeProject:reclonable" } }),
    [](const ::testing::TestParamInfo<TrainedCase>& info) { return caseName(info.param.name); });

// Time passes between the scan and the move to the Trash, so the recheck has to look into ignored
// folders again and not rely on what the scan found.
TEST(TrainedWeightsRecheckTest, WeightsWrittenSinceTheScanWithdrawTheWholeProject)
{
    GitRepoBuilder repo;
    repo.write("pyproject.toml", "[project]\nname = \"trainer\"\n").write(".gitignore", "out/\n").commit();
    repo.addBareRemote();
    repo.push();
    makeTree(repo.path(), { "out/bundle.js" });
    // Shows that the repository passes before the weights exist. Without this, the refusal below
    // could come from something else, such as a failed push.
    ASSERT_EQ(ProjectExaminer::recheckWholeProject(repo.path()), std::nullopt);

    // Adds to the existing `out`, which .gitignore covers, so git itself reports no change and
    // only a look inside the folder can find the checkpoint.
    makeTree(repo.path(), { "out/run-2/ckpt.pt" });

    EXPECT_EQ(ProjectExaminer::recheckWholeProject(repo.path()),
        "No longer re-clonable: git ignores trained model weights in it, or a folder that may hold them");
}

} // namespace
