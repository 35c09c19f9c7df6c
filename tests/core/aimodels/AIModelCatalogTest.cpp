/*
 * Pins what the catalog reports for model stores laid out in temporary home folders: which folder
 * a store is read from, which entries count as models, and the names, formats, sizes and dates
 * they carry. Folder helpers come first, then the lookup of the LM Studio, Ollama and Hugging Face
 * folders, then readings of one ready-made set of stores, and last the models folders refused
 * because they overlap the user's own files. Files have to be laid out before the catalog is
 * asked, as its answers come from what is on disk at that moment.
 */
#include "aimodels/AIModelCatalog.h"
#include "base/UserDefaults.h"
#include "core/aimodels/ModelStoreFixture.h"
#include "scan/HomeMap.h"
#include "support/AllocatedBytes.h"
#include "support/TestNames.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;
using namespace vellumtide::test;
namespace Catalog = vellumtide::AIModelCatalog;

namespace {

// The result points into the list passed in, so that list must outlive it; the tests pass the
// fixture's member, not a temporary. Null means not listed, which some tests expect.
const AIModel* find(const QList<AIModel>& models, const QString& id)
{
    for (const AIModel& model : models)
        if (model.id == id) return &model;
    return nullptr;
}

// Keeps the list's order, so comparing the result with an expected list checks the order as well
// as the members.
QStringList ids(const QList<AIModel>& models)
{
    QStringList list;
    for (const AIModel& model : models)
        list << model.id;
    return list;
}

} // namespace

TEST(AIModelSourceTest, RawValuesDisplayNamesAndOrder)
{
    EXPECT_EQ(allAIModelSources(),
        (QList<AIModelSource> {
            AIModelSource::lmStudio, AIModelSource::ollama, AIModelSource::huggingFace }));
    EXPECT_EQ(toString(AIModelSource::huggingFace), "huggingFace");
    EXPECT_EQ(displayName(AIModelSource::lmStudio), "LM Studio");
    EXPECT_EQ(aiModelSourceFromString("ollama"), AIModelSource::ollama);
    // Raw values are matched by exact case: "ollama" is a source, "Ollama" is none.
    EXPECT_EQ(aiModelSourceFromString("Ollama"), std::nullopt);
}

// Links are told apart at two places: a link inside the folder may be listed as an entry but is
// not entered, while a folder that is itself reached by a link gives nothing.
TEST(AIModelCatalogFoldersTest, HelpersSkipHiddenEntriesAndNeverFollowLinks)
{
    TempHome home;
    home.writeFile("f/b/file", "x");
    home.writeFile("f/a", "x");
    home.writeFile("f/.hidden", "x");
    home.writeFile("f/.hiddendir/inner", "x");
    home.makeSymlink("f/link-to-dir", home.filePath("f/b"));
    home.makeSymlink("f/link-to-file", home.filePath("f/a"));
    home.makeSymlink("linked-folder", home.filePath("f"));

    // The expected lists are in name order, although b is written before a. Both links appear here
    // because an entry is named without being followed.
    EXPECT_EQ(Catalog::directoryEntries(home.filePath("f")),
        (QStringList { home.filePath("f/a"), home.filePath("f/b"), home.filePath("f/link-to-dir"),
            home.filePath("f/link-to-file") }));
    // The link to a directory is no subdirectory, so only the real folder b is left.
    EXPECT_EQ(Catalog::subdirectories(home.filePath("f")), QStringList { home.filePath("f/b") });
    // The search goes down into b, and without the flag it leaves out links, even one that points
    // to a regular file.
    EXPECT_EQ(Catalog::regularFiles(home.filePath("f"), false),
        (QStringList { home.filePath("f/a"), home.filePath("f/b/file") }));
    // With the flag, links are added under their own paths. The one to f/b is still not entered:
    // f/link-to-dir/file would otherwise be in the list.
    EXPECT_EQ(Catalog::regularFiles(home.filePath("f"), true),
        (QStringList { home.filePath("f/a"), home.filePath("f/b/file"), home.filePath("f/link-to-dir"),
            home.filePath("f/link-to-file") }));
    // Here the folder asked for is the link. Its target holds entries, so an empty answer shows
    // that the link was refused rather than that nothing was there.
    EXPECT_TRUE(Catalog::directoryEntries(home.filePath("linked-folder")).isEmpty());
    EXPECT_TRUE(Catalog::regularFiles(home.filePath("linked-folder"), true).isEmpty());
    EXPECT_FALSE(Catalog::isPlainItem(home.filePath("f/link-to-file"), Catalog::Kind::regularFile));
    // Without paths there is no date at all, rather than some earliest date.
    EXPECT_EQ(Catalog::latestModificationDate({}), std::nullopt);
}

// ----- LM Studio's models folder -----

struct LMStudioCase {
    const char* name;
    QByteArray settings; // empty: no settings file
    QByteArray pointer; // empty: no pointer file
    const char* expected; // relative to home; empty: none
};

// One row is one state of LM Studio's two files, the settings and the home pointer; a row writes
// at most one of them, so neither can hide the other's effect.
class LMStudioFolderTest : public testing::TestWithParam<LMStudioCase> { };

TEST_P(LMStudioFolderTest, FindsTheFolderOrRefusesIt)
{
    const LMStudioCase& c = GetParam();
    TempHome home;
    // The three candidate folders exist in each case. An answer of .lmstudio/models therefore
    // means that the named folder was turned down, not that nothing else was there.
    home.makeDir("Models");
    home.makeDir("lm-home/models");
    home.makeDir(".lmstudio/models");
    if (!c.settings.isEmpty()) home.writeFile(".lmstudio/settings.json", c.settings);
    if (!c.pointer.isEmpty()) home.writeFile(".lmstudio-home-pointer", c.pointer);
    const std::optional<QString> folder = Catalog::lmStudioModelsFolder(home.path());
    ASSERT_TRUE(folder);
    // The path is cleaned before comparing, so the test fixes which folder is found and not how
    // its path is spelled.
    EXPECT_EQ(QDir::cleanPath(*folder), home.filePath(QLatin1String(c.expected)));
}

// A setting that is missing on disk, of the wrong type, relative, or equal to or above home falls
// back to .lmstudio/models; "Models" without "~/" does so although ~/Models exists. A pointer
// counts by its first line, trimmed, with models added: "  ~/lm-home  " followed by a second line
// gives lm-home/models.
INSTANTIATE_TEST_SUITE_P(Cases, LMStudioFolderTest,
    testing::Values(
        LMStudioCase { "settings name a folder", R"({"downloadsFolder":"~/Models"})", {}, "Models" },
        LMStudioCase { "missing folder", R"({"downloadsFolder":"~/Gone"})", {}, ".lmstudio/models" },
        LMStudioCase { "null", R"({"downloadsFolder":null})", {}, ".lmstudio/models" },
        LMStudioCase { "number", R"({"downloadsFolder":123})", {}, ".lmstudio/models" },
        LMStudioCase { "not json", "{", {}, ".lmstudio/models" },
        LMStudioCase { "relative", R"({"downloadsFolder":"Models"})", {}, ".lmstudio/models" },
        LMStudioCase { "root", R"({"downloadsFolder":"/"})", {}, ".lmstudio/models" },
        LMStudioCase { "home itself", R"({"downloadsFolder":"~/"})", {}, ".lmstudio/models" },
        LMStudioCase { "above home", R"({"downloadsFolder":"~/.."})", {}, ".lmstudio/models" },
        LMStudioCase { "pointer", {}, "  ~/lm-home  \nsecond line\n", "lm-home/models" },
        LMStudioCase { "pointer to home", {}, "~/", ".lmstudio/models" },
        LMStudioCase { "pointer missing", {}, "~/nowhere", ".lmstudio/models" }),
    [](const auto& info) { return caseName(info.param.name); });

// LM Studio's own folder is there but has no models folder in it, so the default is not reported
// merely because .lmstudio exists.
TEST(AIModelCatalogFoldersTest, NoLMStudioFolderWithoutAnyModelsFolder)
{
    TempHome home;
    home.makeDir(".lmstudio");
    EXPECT_EQ(Catalog::lmStudioModelsFolder(home.path()), std::nullopt);
}

TEST(AIModelCatalogFoldersTest, EnvironmentChoosesOllamaAndHubFoldersWithoutFallingBack)
{
    TempHome home;
    const QString ollama = home.makeDir(".ollama/models");
    const QString hub = home.makeDir(".cache/huggingface/hub");
    const QString custom = home.makeDir("custom");
    home.makeDir("hfhome/hub");
    // An empty variable counts as unset and gives the default folder. One that names a missing
    // folder gives none, even though the default exists.
    EXPECT_EQ(Catalog::ollamaModelsFolder(home.path(), { { "OLLAMA_MODELS", "" } }), ollama);
    EXPECT_EQ(
        Catalog::ollamaModelsFolder(home.path(), { { "OLLAMA_MODELS", custom + "/none" } }), std::nullopt);
    // The tilde is not expanded in a variable: ~/custom exists, and the answer is still none.
    EXPECT_EQ(Catalog::ollamaModelsFolder(home.path(), { { "OLLAMA_MODELS", "~/custom" } }), std::nullopt);
    EXPECT_EQ(Catalog::huggingFaceHubFolder(home.path(), {}), hub);
    // HF_HUB_CACHE wins over HF_HOME when both are set, and it names the hub folder itself.
    // HF_HOME names the parent, so hub is added to it, as the last check shows.
    EXPECT_EQ(Catalog::huggingFaceHubFolder(
                  home.path(), { { "HF_HUB_CACHE", custom }, { "HF_HOME", home.filePath("hfhome") } }),
        custom);
    EXPECT_EQ(
        Catalog::huggingFaceHubFolder(home.path(), { { "HF_HUB_CACHE", home.path() + "//custom/" } }), custom)
        << "the folder a variable names is listed as the path it is";
    EXPECT_EQ(QDir::cleanPath(
                  *Catalog::huggingFaceHubFolder(home.path(), { { "HF_HOME", home.filePath("hfhome") } })),
        home.filePath("hfhome/hub"));
}

// ----- Readers on the three stores -----

class AIModelCatalogStoresTest : public testing::Test {
protected:
    // Must stay declared before the listing below: members are initialised in declaration order,
    // and the listing reads the files this one lays out.
    ModelStores stores;
    // Read once while the fixture is built, so files a test changed later would not show in it.
    // The pointers that find returns stay valid for the whole test.
    QList<AIModel> listed = Catalog::models(stores.home.path(), {});
};

TEST_F(AIModelCatalogStoresTest, LMStudioModelsCarryNamesFormatsAndAllocatedSizes)
{
    const AIModel* qwen = find(listed, "lmStudio:lmstudio-community/Qwen-7B-GGUF");
    ASSERT_TRUE(qwen);
    EXPECT_EQ(qwen->name, "Qwen-7B-GGUF");
    EXPECT_EQ(qwen->publisher, "lmstudio-community");
    // The folder also holds extra.safetensors, so GGUF takes precedence when both formats are
    // present.
    EXPECT_EQ(qwen->format, "GGUF");
    const QString folder = QFileInfo(stores.qwenGGUF).absolutePath();
    EXPECT_EQ(qwen->url, folder);
    EXPECT_EQ(qwen->sizeBytes, test::allocatedBytes(folder)) << "its files and its folder";
    // Strictly greater than its three files together, because the blocks of the folder itself
    // count too.
    EXPECT_GT(qwen->sizeBytes,
        allocated(stores.qwenGGUF) + allocated(folder + "/extra.safetensors")
            + allocated(folder + "/config.json"));
    // Nothing in this folder is shared with another model, so removing it frees all that it takes
    // up.
    EXPECT_EQ(qwen->freesBytes, qwen->sizeBytes);
    EXPECT_TRUE(qwen->modifiedAt);
    EXPECT_FALSE(qwen->isIncomplete);

    const AIModel* mlx = find(listed, "lmStudio:mlx-community/Llama-3-MLX");
    ASSERT_TRUE(mlx);
    EXPECT_EQ(mlx->format, "MLX");
    EXPECT_EQ(ids(listed).filter("hidden-publisher"), QStringList {});
}

TEST_F(AIModelCatalogStoresTest, HuggingFaceEntriesCountEachBlobOnceAndSkipBadNames)
{
    const AIModel* model = find(listed, "huggingFace:models--org--name");
    ASSERT_TRUE(model);
    // The entry's folder name is split at the first "--" after its kind: models--org--name becomes
    // org/name, and models--org--name--x further down becomes org/name--x.
    EXPECT_EQ(model->name, "org/name");
    EXPECT_EQ(model->publisher, "org");
    EXPECT_EQ(model->format, "safetensors");
    // The snapshot link is not measured through: only the blob counts, with the entry's folders.
    EXPECT_EQ(model->sizeBytes, test::allocatedBytes(stores.hub() + "/models--org--name"));
    // The date is that of the blob, the downloaded data, and not of the entry's folder.
    EXPECT_EQ(model->modifiedAt,
        Catalog::latestModificationDate({ stores.hub() + "/models--org--name/blobs/abc123" }));

    const AIModel* dataset = find(listed, "huggingFace:datasets--org--data");
    ASSERT_TRUE(dataset);
    EXPECT_EQ(dataset->format, "dataset");
    const AIModel* single = find(listed, "huggingFace:models--single");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->name, "single");
    // A name without an owner part is still a model; its publisher is left unset instead of being
    // an empty string.
    EXPECT_EQ(single->publisher, std::nullopt);
    EXPECT_EQ(single->format, "GGUF");
    const AIModel* split = find(listed, "huggingFace:models--org--name--x");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->name, "org/name--x");
    // No name after the prefix, an empty owner part, or a kind such as spaces keeps an entry out
    // of the list.
    EXPECT_FALSE(find(listed, "huggingFace:models--"));
    EXPECT_FALSE(find(listed, "huggingFace:models----nothing"));
    EXPECT_FALSE(find(listed, "huggingFace:spaces--org--app"));
}

// Tags are names for sets of blobs, so size and freed space differ: the size counts each blob a
// tag uses, while the freed bytes leave out those another tag still needs.
TEST_F(AIModelCatalogStoresTest, OllamaTagsSharingABlobFreeOnlyTheirOwnBlobs)
{
    const AIModel* latest = find(listed, "ollama:llama3:latest");
    const AIModel* eightB = find(listed, "ollama:llama3:8b");
    ASSERT_TRUE(latest && eightB);
    EXPECT_EQ(latest->name, "llama3:latest");
    EXPECT_EQ(latest->format, "GGUF");
    EXPECT_EQ(latest->publisher, std::nullopt);
    // An Ollama model's url is its manifest file, not a folder, since its data lies in the shared
    // blobs.
    EXPECT_EQ(latest->url, stores.ollamaRoot() + "/manifests/registry.ollama.ai/library/llama3/latest");
    EXPECT_EQ(latest->sizeBytes, allocated(stores.weights) + allocated(stores.latestConfig));
    // The weights are also used by llama3:8b, so removing latest gives back only its config blob.
    EXPECT_EQ(latest->freesBytes, allocated(stores.latestConfig));
    // What 8b frees is the part it does not share, which is why the distinct total below adds this
    // figure, and not 8b's full size, to the size of latest.
    EXPECT_LT(eightB->freesBytes, eightB->sizeBytes);
    EXPECT_FALSE(latest->isIncomplete);

    const AIModel* qwen = find(listed, "ollama:hf.co/bartowski/qwen:Q4");
    ASSERT_TRUE(qwen);
    // A manifest whose blob is missing is still listed, marked incomplete and measured by the
    // blobs that remain. As none of those is shared, size and freed bytes agree.
    EXPECT_TRUE(qwen->isIncomplete);
    EXPECT_EQ(qwen->sizeBytes, qwen->freesBytes);
    EXPECT_GT(qwen->sizeBytes, 0);
    EXPECT_FALSE(find(listed, "ollama:broken:latest"));
    // The page's Ollama figure counts the shared weights once.
    EXPECT_EQ(Catalog::ollamaDistinctBytes(stores.ollamaRoot()),
        latest->sizeBytes + eightB->freesBytes + qwen->sizeBytes);
}

TEST_F(AIModelCatalogStoresTest, ListingOrdersBySourceThenSizeThenID)
{
    QList<AIModel> sorted = listed;
    // A stable sort leaves a list that is already in order untouched, so equal ids before and
    // after prove that the listing came sorted.
    std::stable_sort(sorted.begin(), sorted.end(), Catalog::listedBefore);
    EXPECT_EQ(ids(listed), ids(sorted));
    EXPECT_EQ(listed.first().id, "lmStudio:lmstudio-community/Qwen-7B-GGUF");
    EXPECT_EQ(listed.last().source, AIModelSource::huggingFace);
    // Two models from LM Studio, three Ollama tags and four Hugging Face entries, so an extra or a
    // lost entry in the stores shows up here.
    EXPECT_EQ(listed.size(), 2 + 3 + 4);

    AIModel a;
    a.id = "ollama:a:1";
    a.source = AIModelSource::ollama;
    a.sizeBytes = 5;
    // Same source and same size, so the id decides. The comparison heeds case: "Z" has a lower
    // code than "a", which puts ollama:Z:1 before ollama:a:1.
    AIModel upper = a;
    upper.id = "ollama:Z:1";
    // The source is compared before the size: with 1 byte this LM Studio model still comes before
    // an Ollama model of 5.
    AIModel big = a;
    big.source = AIModelSource::lmStudio;
    big.sizeBytes = 1;
    EXPECT_TRUE(Catalog::listedBefore(upper, a));
    EXPECT_TRUE(Catalog::listedBefore(big, a));
}

struct DigestCase {
    const char* name;
    QString digest;
    bool found;
};

// A digest is written algorithm:hex, while its file is named with a dash: sha256:ABCdef is looked
// up as blobs/sha256-ABCdef.
class OllamaBlobTest : public testing::TestWithParam<DigestCase> { };

TEST_P(OllamaBlobTest, OnlyAPlainSha256BlobResolves)
{
    TempHome home;
    home.writeFile("m/blobs/sha256-ABCdef", "x");
    home.writeFile("target", "x");
    // The digest 0011 is valid hex and the link's target exists, so only being a link can make
    // this one fail.
    home.makeSymlink("m/blobs/sha256-0011", home.filePath("target"));
    EXPECT_EQ(Catalog::ollamaBlobURL(GetParam().digest, home.filePath("m")).has_value(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Cases, OllamaBlobTest,
    testing::Values(DigestCase { "mixed case hex", "sha256:ABCdef", true },
        DigestCase { "missing", "sha256:abcdee", false }, DigestCase { "empty hex", "sha256:", false },
        DigestCase { "other algorithm", "sha512:ABCdef", false },
        DigestCase { "not hex", "sha256:../x", false }, DigestCase { "link", "sha256:0011", false }),
    [](const auto& info) { return caseName(info.param.name); });

TEST(AIModelCatalogListingTest, NoStoreGivesNothing)
{
    TempHome home;
    EXPECT_TRUE(Catalog::models(home.path(), {}).isEmpty());
}

// ----- What a model is, and which models folders are read -----

namespace {

// A models folder that LM Studio's settings name, with what the home holds, the LM Studio models listed
// and the refusal said.
struct ModelsFolderCase {
    const char* name;
    const char* downloads; // LM Studio's downloadsFolder
    // Runs after the settings file is written and before the catalog is asked, so it may add to
    // the home or change the defaults.
    std::function<void(const TempHome&)> arrange;
    // Compared in order, so a row with several ids has to give them as the listing sorts them.
    QStringList listed; // LM Studio ids
    // Whole sentences as the user reads them; a change of wording in the catalog has to be made
    // here too.
    QStringList refusals;
};

// Makes a real repository, so git must be on the path. The assertion fails the test but returns
// only from this function; the caller carries on.
void gitProject(const TempHome& home, const QString& relative)
{
    home.writeFile(relative + "/README.md", "notes\n");
    ASSERT_EQ(QProcess::execute("git", { "init", "-q", home.filePath(relative) }), 0);
}

// The projects sit two levels down, as publisher/model folders do: projects/acme/api has the shape
// of a model api by acme. Only their contents tell them from models.
void threeProjects(const TempHome& home)
{
    for (const char* project : { "projects/acme/api", "projects/acme/web", "projects/tools/cli" })
        gitProject(home, project);
}

class ModelsFolderTest : public testing::TestWithParam<ModelsFolderCase> { };

// Models and refusals are asked for separately from the same home. A refused folder must give no
// models as well as its sentence, and a folder that merely holds no model gives neither.
TEST_P(ModelsFolderTest, ListsOnlyModelsOfAFolderThatHoldsNoUserFiles)
{
    const ModelsFolderCase& c = GetParam();
    TempHome home;
    // The folder is put into the JSON as it stands, so a row must not use quotes or backslashes in
    // it.
    home.writeFile(".lmstudio/settings.json", QByteArray(R"({"downloadsFolder":")") + c.downloads + "\"}");
    c.arrange(home);
    EXPECT_EQ(ids(Catalog::models(home.path(), {})), c.listed);
    EXPECT_EQ(Catalog::refusedStores(home.path(), {}), c.refusals);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelsFolderTest,
    testing::Values(
        ModelsFolderCase { "git projects in a folder of the user's", "~/projects", threeProjects, {}, {} },
        ModelsFolderCase { "the projects folder", "~/projects",
            [](const TempHome& home) {
                threeProjects(home);
                // The same three projects as in the row before, which expects no refusal: this
                // setting alone brings the sentence about the projects folder.
                UserDefaults::standard()->setValue(
                    QLatin1String(HomeMap::projectsFolderKey), home.filePath("projects"));
            },
            {}, { "LM Studio's models folder ~/projects is left alone: it is your projects folder." } },
        ModelsFolderCase { "Documents with a model among the user's files", "~/Documents",
            [](const TempHome& home) {
                home.writeFile("Documents/Work/Reports/q3.pdf", "report");
                // A proper model in publisher/model place does not save the folder: Documents is
                // refused as a whole and the model is not listed.
                home.writeFile("Documents/pub/model/m.gguf", "weights");
            },
            {}, { "LM Studio's models folder ~/Documents is left alone: it is your Documents folder." } },
        ModelsFolderCase { "a folder inside Documents", "~/Documents/LLMs",
            [](const TempHome& home) { home.writeFile("Documents/LLMs/pub/model/m.gguf", "weights"); }, {},
            { "LM Studio's models folder ~/Documents/LLMs is left alone: it lies in your Documents "
              "folder." } },
        ModelsFolderCase { "a folder holding the user's Music", "~/media",
            [](const TempHome& home) {
                // Music is moved to ~/media/Music by the user-dirs file, so the refusal has to
                // follow that file and not a fixed ~/Music.
                home.writeFile(".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/media/Music\"\n");
                home.writeFile("media/pub/model/m.gguf", "weights");
                home.makeDir("media/Music");
            },
            {}, { "LM Studio's models folder ~/media is left alone: it holds your Music folder." } },
        ModelsFolderCase { "a folder inside a repository", "~/tool/models",
            [](const TempHome& home) {
                // The repository is the parent of the models folder, so the check has to look
                // upwards too.
                gitProject(home, "tool");
                home.writeFile("tool/models/pub/model/m.gguf", "weights");
            },
            {}, { "LM Studio's models folder ~/tool/models is left alone: it lies in the project ~/tool." } },
        ModelsFolderCase { "a repository", "~/tool",
            [](const TempHome& home) {
                gitProject(home, "tool");
                home.writeFile("tool/pub/model/m.gguf", "weights");
            },
            {}, { "LM Studio's models folder ~/tool is left alone: it is a project." } },
        ModelsFolderCase { "a folder holding a project", "~/stuff",
            [](const TempHome& home) {
                home.writeFile("stuff/pub/model/m.gguf", "weights");
                // No git here: a package.json is enough to make site a project, and one project
                // inside refuses the whole folder, the model beside it included.
                home.writeFile("stuff/site/package.json", "{}");
            },
            {}, { "LM Studio's models folder ~/stuff is left alone: it holds the project ~/stuff/site." } },
        ModelsFolderCase { "folders of each model format", "~/Models",
            [](const TempHome& home) {
                // One folder for each way to be, or not to be, a model. A .gguf or .safetensors
                // file is enough by itself; pytorch_model.bin with a config.json counts, while
                // data.bin alone and a lone README.md do not.
                home.writeFile("Models/pub/gguf/m.Q4.gguf", "w");
                home.writeFile("Models/pub/safetensors/model-00001.safetensors", "w");
                home.writeFile("Models/pub/bin/pytorch_model.bin", "w");
                home.writeFile("Models/pub/bin/config.json", "{}");
                home.writeFile("Models/pub/bin-alone/data.bin", "w");
                home.writeFile("Models/pub/notes/README.md", "text");
                home.writeFile("Models/pub/repo/m.gguf", "w");
                // A model folder that is itself a repository is left out although it holds a .gguf
                // file, yet its neighbours are still listed and no refusal is said.
                home.makeDir("Models/pub/repo/.git");
            },
            { "lmStudio:pub/bin", "lmStudio:pub/gguf", "lmStudio:pub/safetensors" }, {} }),
    [](const auto& info) { return caseName(info.param.name); });

TEST(AIModelCatalogListingTest, AHuggingFaceEntryWithoutAModelFileIsNoModel)
{
    TempHome home;
    const QString hub = ".cache/huggingface/hub/";
    home.writeFile(hub + "models--org--tokenizer/blobs/t1", "{}");
    // The target is relative to the link's own folder: from snapshots/r two steps up lead to the
    // entry, then down to blobs/t1.
    home.makeSymlink(hub + "models--org--tokenizer/snapshots/r/tokenizer.json", "../../blobs/t1");
    home.writeFile(hub + "models--org--bert/blobs/b1", "w");
    home.writeFile(hub + "models--org--bert/blobs/c1", "{}");
    // The blob is called b1, which tells nothing of its format; the name that marks a model file
    // is the link's.
    home.makeSymlink(hub + "models--org--bert/snapshots/r/pytorch_model.bin", "../../blobs/b1");
    home.makeSymlink(hub + "models--org--bert/snapshots/r/config.json", "../../blobs/c1");
    EXPECT_EQ(ids(Catalog::models(home.path(), {})), QStringList { "huggingFace:models--org--bert" });
}

} // namespace
