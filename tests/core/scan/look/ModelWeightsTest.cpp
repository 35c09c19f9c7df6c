// Trained model weights, keys, secrets, data sets and renders are the user's wherever they lie: a folder
// holding them is never pre-ticked, and a project holding them where git ignores them is not offered as
// re-clonable, at the scan or at the recheck right before the Trash.

#include "core/scan/ScanEngineTestSupport.h"

#include "scan/ProjectExaminer.h"
#include "scan/look/ModelWeights.h"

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

using UserFile = ModelWeights::UserFile;

// One row of the name table. Only names go into the check, so no file has to exist on disk; the
// siblings and the folder are there for names that mean different things in different places.
struct UserFileName {
    const char* name;
    QString file;
    // The names lying beside the file. They can settle the kind either way: pytorch_model.bin
    // beside config.json is a trained model, while app-1.0.jar.asc beside app-1.0.jar is a mere
    // signature and gets no kind.
    QSet<QString> siblings;
    // std::nullopt means that the name, even with its surroundings, does not mark the file as the
    // user's. That is an expected answer of its own, not a row left unfilled.
    std::optional<UserFile> kind;
    // Defaulted so that rows where the place does not matter can leave it out. It matters for
    // edt.pickle: in build/zephyr it gets no kind, in out it is a data set.
    QString folder = {}; // where it lies
};

class ModelWeightsNameTest : public ::testing::TestWithParam<UserFileName> { };

// Compares optional with optional, so a row fails on a wrong kind, on a missing kind and on a kind
// given where none is due.
TEST_P(ModelWeightsNameTest, KnowsTheUsersFilesByTheirNames)
{
    EXPECT_EQ(
        ModelWeights::userFileKind(GetParam().file, GetParam().siblings, GetParam().folder), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Names, ModelWeightsNameTest,
    ::testing::Values(UserFileName { "safetensors", "model.safetensors", {}, UserFile::trainedModel },
        UserFileName { "a PyTorch checkpoint", "ckpt.pt", {}, UserFile::trainedModel },
        UserFileName { "a PyTorch state in capitals", "BEST.PTH", {}, UserFile::trainedModel },
        UserFileName { "a Lightning checkpoint", "epoch=3-step=400.ckpt", {}, UserFile::trainedModel },
        UserFileName { "GGUF", "tiny-q4_k_m.gguf", {}, UserFile::trainedModel },
        UserFileName { "ONNX", "model.onnx", {}, UserFile::trainedModel },
        UserFileName { "Keras", "model.keras", {}, UserFile::trainedModel },
        UserFileName { "HDF5 weights", "weights.h5", {}, UserFile::trainedModel },
        UserFileName { "TensorFlow Lite", "model.tflite", {}, UserFile::trainedModel },
        UserFileName { "a TensorFlow graph", "frozen_graph.pb", {}, UserFile::trainedModel },
        UserFileName { "Core ML", "Classifier.mlmodel", {}, UserFile::trainedModel },
        UserFileName { "joblib", "forest.joblib", {}, UserFile::trainedModel },
        UserFileName { "a pickle", "rf_churn.pkl", {}, UserFile::trainedModel },
        UserFileName { "a pickle spelled out", "encoder.pickle", {}, UserFile::trainedModel },
        UserFileName { "XGBoost json-free binary", "xgb_churn.ubj", {}, UserFile::trainedModel },
        UserFileName { "XGBoost legacy binary", "booster.xgb", {}, UserFile::trainedModel },
        UserFileName { "CatBoost", "churn.cbm", {}, UserFile::trainedModel },
        UserFileName { "NumPy arrays", "embeddings.npz", {}, UserFile::dataSet },
        UserFileName { "a NumPy array", "vectors.npy", {}, UserFile::trainedModel },
        UserFileName { "a TensorFlow checkpoint index", "model.ckpt-1000.index", {}, UserFile::trainedModel },
        UserFileName {
            "a TensorFlow variables shard", "variables.data-00000-of-00001", {}, UserFile::trainedModel },
        UserFileName { "a bin beside the model's config", "pytorch_model.bin", { "config.json" },
            UserFile::trainedModel },
        UserFileName { "a cluster CA key", "ca-key.pem", {}, UserFile::keyOrCertificate },
        UserFileName { "an SSH key", "id_ed25519", {}, UserFile::keyOrCertificate },
        UserFileName { "Vagrant's machine key", "private_key", {}, UserFile::keyOrCertificate },
        UserFileName { "a certificate", "server.crt", {}, UserFile::keyOrCertificate },
        UserFileName { "a vault password", "vault_pass", {}, UserFile::secret },
        UserFileName { "a hidden vault password", ".vault_password", {}, UserFile::secret },
        UserFileName { "a password in text", "db-password.txt", {}, UserFile::secret },
        UserFileName { "an env file", ".env.production", {}, UserFile::secret },
        UserFileName { "a data set", "train.csv", {}, UserFile::dataSet },
        UserFileName { "raw data", "capture_0001.raw", {}, UserFile::dataSet },
        UserFileName { "a parquet table", "events.parquet", {}, UserFile::dataSet },
        UserFileName { "json lines", "train-data.jsonl", {}, UserFile::dataSet },
        UserFileName { "a database", "data.db", {}, UserFile::database },
        UserFileName { "LMDB's data", "data.mdb", { "lock.mdb" }, UserFile::database },
        UserFileName { "LMDB's lock beside its data", "lock.mdb", { "data.mdb" }, std::nullopt },
        UserFileName { "Terraform's state", "terraform.tfstate", {}, UserFile::infrastructureState },
        UserFileName { "a render", "hero_turntable_final_0001.png", {}, UserFile::image },
        UserFileName { "an EXR render", "island_keyart_4k_FINAL.exr", {}, UserFile::image },
        UserFileName { "a video", "turntable.mp4", {}, UserFile::media },
        UserFileName { "a document", "thesis.pdf", {}, UserFile::document },
        UserFileName { "an archive", "backup.tar.gz", {}, UserFile::archive },
        UserFileName { "a bin alone", "firmware.bin", { "firmware.map" }, std::nullopt },
        UserFileName { "a text file by its name alone", "lgbm_churn.txt", {}, std::nullopt },
        UserFileName { "code about passwords", "PasswordHasher.php", {}, std::nullopt },
        UserFileName { "an object file", "main.cpp.o", {}, std::nullopt },
        UserFileName { "a script", "train.py", {}, std::nullopt },
        UserFileName { "a name that only ends in pt", "receipt", {}, std::nullopt },
        UserFileName { "a bare suffix", ".pt", {}, std::nullopt },
        UserFileName { "an identifier map", "id_map.js", {}, std::nullopt },
        UserFileName { "a sigrok session", "uart-boot.sr", {}, UserFile::capture },
        UserFileName { "a value change dump", "spi_bus.vcd", {}, UserFile::capture },
        UserFileName { "a Saleae Logic 2 capture", "i2c-probe.sal", {}, UserFile::capture },
        UserFileName { "a Saleae Logic 1 capture", "boot.logicdata", {}, UserFile::capture },
        UserFileName { "a flash dump", "flash_dump.bin", {}, UserFile::flashDump },
        UserFileName {
            "a flash dump beside a config", "spi-dump.bin", { "config.json" }, UserFile::flashDump },
        UserFileName { "a flash dump without a suffix", "flash_dump_2026-06-01", {}, UserFile::flashDump },
        UserFileName { "an EEPROM's dump", "eeprom.dump", {}, UserFile::flashDump },
        UserFileName { "a database's dump", "orders.dump", {}, UserFile::dataSet },
        UserFileName { "a firmware image", "bootloader.bin", { "bootloader.map" }, std::nullopt },
        UserFileName { "easy-install's path list", "easy-install.pth", {}, std::nullopt,
            ".venv/lib/python3.12/site-packages" },
        UserFileName { "setuptools' path list anywhere", "distutils-precedence.pth", {}, std::nullopt },
        UserFileName { "an editable install's path list", "__editable__.app-1.0.pth", {}, std::nullopt },
        UserFileName {
            "a PyTorch state in a run's folder", "best.pth", {}, UserFile::trainedModel, "runs/exp3" },
        UserFileName { "Zephyr's devicetree", "edt.pickle", {}, std::nullopt, "build/zephyr" },
        UserFileName { "a pickle of that name elsewhere", "edt.pickle", {}, UserFile::dataSet, "out" },
        UserFileName { "a NumPy archive", "samples.npz", {}, UserFile::dataSet },
        UserFileName {
            "a NumPy archive named as a model", "encoder_weights.npz", {}, UserFile::trainedModel },
        UserFileName {
            "a NumPy archive in a models folder", "layer1.npz", {}, UserFile::trainedModel, "runs/models" },
        UserFileName { "a jar's signature", "app-1.0.jar.asc", { "app-1.0.jar" }, std::nullopt },
        UserFileName {
            "a signature beside its archive", "release.tar.gz.sig", { "release.tar.gz" }, std::nullopt },
        UserFileName { "an armoured key alone", "backup-key.asc", {}, UserFile::keyOrCertificate },
        UserFileName { "a Godot web export's pack", "index.pck", { "index.html", "index.js", "index.wasm" },
            UserFile::release },
        UserFileName { "a Godot web export's icon", "index.icon.png",
            { "index.html", "index.pck", "index.wasm", "index.js" }, UserFile::release },
        UserFileName { "a page beside WebAssembly but no pack", "index.html", { "index.js", "index.wasm" },
            std::nullopt },
        UserFileName { "a bundle", "bundle.js", {}, std::nullopt }),
    [](const ::testing::TestParamInfo<UserFileName>& info) { return test::caseName(info.param.name); });

// Keeps apart two answers that both come without a file to name: "none" after everything was read,
// and "unknown" when a limit or a refused folder cut the look short. Taking the second for the
// first would pass over files nobody has seen.
TEST(ModelWeightsLookTest, SaysUnknownWhenItCannotReadEverything)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QStringList many;
    // Makes chunk-0.js to chunk-11.js, twelve files of no kind. The limits of 10 and 12 further
    // down are chosen around this count, so the three numbers have to change together.
    for (int index = 0; index < 12; ++index)
        many.append(QStringLiteral("big/chunk-%1.js").arg(index));
    // The model lies five folders below deep, so a look that stops after the first levels would
    // miss it. The other two folders hold nothing but scripts.
    makeTree(root.path(),
        many + QStringList { "deep/a/b/c/d/e/model.safetensors", "plain/bundle.js", "locked/x.js" });
    // Stands in for the real opener and refuses a single folder. Taking away permission bits would
    // not do the same everywhere, since root can open such a folder anyway.
    const DirectoryOpener refusingLocked = [](int dirFd, const char* name) {
        // Accepts the bare name, as used relative to an open parent, and a longer path ending in
        // it. The slash in the second test keeps a folder such as "unlocked" from matching.
        if (std::strcmp(name, "locked") == 0 || QByteArray(name).endsWith("/locked")) {
            // A failed open reports itself through -1 and errno together, so both are set, as the
            // system call would leave them.
            errno = EACCES;
            return -1;
        }
        // Everything but the refused folder is really opened, so the walk runs on true
        // descriptors.
        return DirectoryReader::openDirectoryAt(dirFd, name);
    };

    using F = ModelWeights::Finding;
    // Compares the whole look: the finding, the path and the kind. The path counts from the folder
    // looked in, so it starts at a/ and not at deep/.
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("deep")),
        (ModelWeights::Look { F::usersFile, "a/b/c/d/e/model.safetensors", UserFile::trainedModel }));
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("plain")).finding, F::none);
    // Twelve files against a limit of 10: the look gives up with "unknown", although none of the
    // files would have counted as the user's. The empty second argument leaves the opener at its
    // default.
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("big"), {}, 10).finding, F::unknown)
        << "past the limit nothing is known";
    // The limit is inclusive: twelve files under a limit of 12 are still a complete look, and so
    // the answer is "none".
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("big"), {}, 12).finding, F::none);
    // x.js inside would have no kind, but the look cannot get that far. A refused folder therefore
    // has to answer "unknown", never "none".
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("locked"), refusingLocked).finding, F::unknown);
    // The path may also be a file itself; its own name is then judged.
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("deep/a/b/c/d/e/model.safetensors")).finding, F::usersFile);
}

// LightGBM writes its model as a ".txt"; only what the file holds tells it from a log or a licence.
TEST(ModelWeightsLookTest, KnowsALightGbmModelByWhatItHolds)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Both folders get an lgbm_churn.txt, so the name cannot decide between them. This also
    // creates the folders, which opening a QFile for writing would not do.
    makeTree(root.path(), { "model/lgbm_churn.txt", "notes/lgbm_churn.txt", "notes/tree.txt" });
    // Replaces the content makeTree gave the file, as WriteOnly truncates. The lambda returns
    // nothing because ASSERT_TRUE needs a void function; a failure there leaves only the lambda,
    // not the test.
    const auto write = [&root](const QString& file, const QByteArray& text) {
        QFile out(root.filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
    };
    // The head has "tree" as its first line and a version= line after it. notes/tree.txt below
    // shares the first line only, so that line by itself must not be enough.
    write("model/lgbm_churn.txt", "tree\nversion=v4\nnum_class=1\nnum_tree_per_iteration=1\n");
    write("notes/lgbm_churn.txt", "accuracy 0.91 after 300 rounds\n");
    write("notes/tree.txt", "tree\nof life\n");

    // why() joins the path below the folder with the words for the kind. The scan cases further
    // down expect the same wording as the note of a caution item.
    const ModelWeights::Look model = ModelWeights::lookIn(root.filePath("model"));
    EXPECT_EQ(model.finding, ModelWeights::Finding::usersFile);
    EXPECT_EQ(model.why(), "holds lgbm_churn.txt, a trained model");
    // One look covers both notes, so a wrong match on either the log or the poem would turn this
    // into a finding.
    EXPECT_EQ(ModelWeights::lookIn(root.filePath("notes")).finding, ModelWeights::Finding::none);
}

// A file whose name leaves open what it is, told by its first bytes: a settings file that gives a password a
// value says so, one that only describes or asks for one does not.
struct HeadCase {
    const char* name;
    const char* file;
    // Handed to the check directly as the file's first bytes; nothing is written to disk for these
    // cases.
    QByteArray head;
    // std::nullopt where the head gives no reason to count the file as the user's.
    std::optional<UserFile> kind;
};

class ModelWeightsHeadTest : public ::testing::TestWithParam<HeadCase> { };

// headTells() has to be true for the rows without a kind as well. It shows that the name does send
// the file to the check of its content, so that a std::nullopt from kindOfHead() is a verdict on
// the bytes and not on the name.
TEST_P(ModelWeightsHeadTest, KnowsWhatTheFileHolds)
{
    EXPECT_TRUE(ModelWeights::headTells(QString::fromUtf8(GetParam().file)));
    EXPECT_EQ(ModelWeights::kindOfHead(QString::fromUtf8(GetParam().file), GetParam().head), GetParam().kind);
}

// Rows come in near pairs that differ in the value and not in the key. In db.json "s3cret" makes a
// secret and "" does not; in application.yml s3cret does and ${DB_PASSWORD} does not, as it only
// points to a value kept elsewhere. In schema.json the password's value is an object that
// describes a field, and passwordRequired is a different key. The connection string shows that a
// password is also found inside a longer attribute value.
INSTANTIATE_TEST_SUITE_P(Heads, ModelWeightsHeadTest,
    ::testing::Values(HeadCase { "a signing config's passwords", "keystore.properties",
                          "storeFile=upload.jks\nstorePassword=android-upload\nkeyAlias=upload\n"
                          "keyPassword=android-upload\n",
                          UserFile::secret },
        HeadCase { "a JSON password", "db.json", "{\n  \"host\": \"db\",\n  \"password\": \"s3cret\"\n}\n",
            UserFile::secret },
        HeadCase { "a connection string in a .NET config", "app.config",
            "<configuration><connectionStrings><add name=\"Main\" "
            "connectionString=\"Server=db;User Id=app;Password=s3cret;\" "
            "/></connectionStrings></configuration>",
            UserFile::secret },
        HeadCase { "Maven's server password", "settings.xml",
            "<settings><servers><server><id>corp</id><password>s3cret</password></server></servers></"
            "settings>",
            UserFile::secret },
        HeadCase { "a YAML password", "application.yml", "spring:\n  datasource:\n    password: s3cret\n",
            UserFile::secret },
        HeadCase { "a schema of a password field", "schema.json",
            "{\"properties\": {\"password\": {\"type\": \"string\"}}}", std::nullopt },
        HeadCase { "an empty password", "db.json", "{\"password\": \"\"}", std::nullopt },
        HeadCase { "a placeholder", "application.yml", "password: ${DB_PASSWORD}\n", std::nullopt },
        HeadCase { "a flag about passwords", "options.json", "{\"passwordRequired\": true}", std::nullopt },
        HeadCase { "Gradle's settings", "gradle.properties", "org.gradle.jvmargs=-Xmx2g\n", std::nullopt },
        HeadCase {
            "a LightGBM model", "lgbm_churn.txt", "tree\nversion=v4\nnum_class=1\n", UserFile::trainedModel },
        HeadCase { "Terraform variables with a token", "prod.tfvars", "api_token = \"tok-123\"\n",
            UserFile::secret }),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return test::caseName(info.param.name); });

// Of two findings of one weight, a look names the owner's file before one whose name reads as a tool's own.
TEST(ModelWeightsWordsTest, TellsAToolsOwnNamesFromAPersons)
{
    // The suffix cannot decide alone: project_description.json is a tool's name here, while
    // calibration.json below is a person's. Streaming the name tells which entry of the loop
    // failed.
    for (const char* name : { "config.env", "flash_args", "project_description.json", "sdkconfig.h",
             ".config", "zephyr.dts.pre", "ldgen_libraries", "build_info.yml", "idf_py_stdout_output_4121" })
        EXPECT_TRUE(ModelWeights::looksGenerated(QString::fromLatin1(name))) << name;
    // These must not read as a tool's own, or a measurement could be passed over in favour of a
    // less telling file when a look picks the one to name.
    for (const char* name : { "calibration.json", "sensor_offsets.json", "results.csv", "uart-boot.sr" })
        EXPECT_FALSE(ModelWeights::looksGenerated(QString::fromLatin1(name))) << name;
}

// What a training run left in a folder of the project, and what the scan must make of it.
struct TrainedCase {
    const char* name;
    // Each path has to fall under an entry of the .gitignore the test writes, or git would report
    // it as untracked and the project would no longer count as fully synced.
    QStringList files; // relative to the repository, all ignored
    // Each entry reads name:category:confidence, as in "out:buildOutput:caution". The lists are
    // compared whole and in order, so a case without "repo:wholeProject:reclonable" also checks
    // that the project is not offered.
    QStringList items; // itemSummaries(), the whole-project offer included
    // Left empty in the cases that expect no caution item.
    QString note = {}; // the caution item's
    // A package listed here owns its folder: the model.onnx in node_modules/detector then came
    // with the dependency and is not the user's, so neither the folder nor the project is held
    // back.
    QStringList packages = {}; // in node_modules, as npm's hidden record names them
};

// A fully synced repository whose .gitignore ignores the usual output folders; the case's files land there.
class TrainedWeightsScanTest : public ::testing::TestWithParam<TrainedCase> { };

TEST_P(TrainedWeightsScanTest, NeverPreTicksWeightsNorOffersTheProjectWithoutThem)
{
    GitRepoBuilder repo;
    // A Python package with a TypeScript front end: a tool of the project makes out/, dist/ and .cache/.
    repo.write("pyproject.toml", "[project]\nname = \"trainer\"\n")
        .write("package.json", "{}\n")
        .write("tsconfig.json", "{}\n")
        .write("train.py", "print('training')\n")
        .write(".gitignore", "out/\ndist/\n.cache/\nnode_modules/\n")
        .commit();
    repo.addBareRemote();
    // Commit, remote and push come before the case's files. With every commit on the remote, what
    // lies in the ignored folders is the one thing left that can stop the project from being
    // offered.
    repo.push();
    // Written after the commit and ignored by git, so the work tree still looks clean; git itself
    // gives no hint that these files exist.
    makeTree(repo.path(), GetParam().files);
    if (!GetParam().packages.isEmpty()) {
        ASSERT_TRUE(writeHiddenLockfile(repo.path() + "/node_modules", GetParam().packages));
    }

    const RecordedScan log = recordScan(repo.path());

    expectEngineOrder(log);
    // A temporary folder may be reached through a symbolic link, as on macOS, so the path is
    // resolved before the project is looked up in the log.
    const QString project = canonical(repo.path());
    const QList<CleanableItem> items = *log.itemsOf(project);
    EXPECT_EQ(itemSummaries(items), GetParam().items);
    // Checks both directions: a caution item must carry the case's reason, and an item of any
    // other confidence must carry no note.
    for (const CleanableItem& item : items)
        EXPECT_EQ(item.note, item.confidence == CleanConfidence::caution ? GetParam().note : QString())
            << qPrintable(item.name);
}

// The note's path starts below the item, so dist/checkpoint-500/model.safetensors appears as
// checkpoint-500/model.safetensors. The last two rows are the counterweight: bundles alone, or a
// model belonging to a listed package, leave the folder "safe" and the project re-clonable, so a
// rule that held back every folder would fail here.
INSTANTIATE_TEST_SUITE_P(Runs, TrainedWeightsScanTest,
    ::testing::Values(TrainedCase { "a checkpoint in an ignored out", { "out/ckpt.pt", "out/train.log" },
                          { "out:buildOutput:caution" }, "holds ckpt.pt, a trained model" },
        TrainedCase { "a checkpoint folder in an ignored dist",
            { "dist/checkpoint-500/model.safetensors", "dist/checkpoint-500/config.json" },
            { "dist:buildOutput:caution" }, "holds checkpoint-500/model.safetensors, a trained model" },
        TrainedCase { "a PyTorch bin beside its config",
            { "dist/final/pytorch_model.bin", "dist/final/config.json" }, { "dist:buildOutput:caution" },
            "holds final/pytorch_model.bin, a trained model" },
        TrainedCase { "a pickled forest", { "out/rf_churn.pkl" }, { "out:buildOutput:caution" },
            "holds rf_churn.pkl, a trained model" },
        TrainedCase { "an XGBoost booster", { "out/xgb_churn.ubj" }, { "out:buildOutput:caution" },
            "holds xgb_churn.ubj, a trained model" },
        TrainedCase { "the data set trained on", { "dist/train.parquet" }, { "dist:buildOutput:caution" },
            "holds train.parquet, a data set" },
        TrainedCase { "a model in the project's cache", { ".cache/hub/tiny.gguf" },
            { ".cache:cache:caution" }, "holds hub/tiny.gguf, a trained model" },
        TrainedCase { "build output only", { "out/bundle.js", "out/bundle.js.map" },
            { "out:buildOutput:safe", "repo:wholeProject:reclonable" } },
        TrainedCase { "a package's model among the dependencies", { "node_modules/detector/model.onnx" },
            { "node_modules:dependencies:safe", "repo:wholeProject:reclonable" }, {}, { "detector" } }),
    [](const ::testing::TestParamInfo<TrainedCase>& info) { return test::caseName(info.param.name); });

// Goes straight to the recheck without a scan before it, so the answer has to come from what lies
// on disk at that moment and not from an earlier result.
TEST(TrainedWeightsRecheckTest, WeightsWrittenSinceTheScanWithdrawTheWholeProject)
{
    GitRepoBuilder repo;
    repo.write("tsconfig.json", "{}\n").write(".gitignore", "out/\n").commit();
    repo.addBareRemote();
    repo.push();
    makeTree(repo.path(), { "out/bundle.js" });
    // The starting point must be clean: std::nullopt means no objection. Without this check, the
    // refusal below could stem from the way the repository was set up and not from the new
    // checkpoint.
    ASSERT_EQ(ProjectExaminer::recheckWholeProject(repo.path()), std::nullopt);

    // Adds an ignored file in a new subfolder. No commit or tracked file changes, so a recheck
    // that asked git only about unsaved work would notice nothing.
    makeTree(repo.path(), { "out/run-2/ckpt.pt" });

    // The message names the ignored folder first and then the file by its path below it: out/ and
    // run-2/ckpt.pt. The adjacent literals join into one string, so the wording has to match to
    // the letter.
    EXPECT_EQ(ProjectExaminer::recheckWholeProject(repo.path()),
        "No longer re-clonable: git ignores out/ in it, which may hold files of yours (holds run-2/ckpt.pt, "
        "a "
        "trained model)");
}

} // namespace
