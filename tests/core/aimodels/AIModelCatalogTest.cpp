#include "aimodels/AIModelCatalog.h"
#include "core/aimodels/ModelStoreFixture.h"
#include "support/TestNames.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;
namespace Catalog = vellumtide::AIModelCatalog;

namespace {

const AIModel* find(const QList<AIModel>& models, const QString& id)
{
    for (const AIModel& model : models)
        if (model.id == id) return &model;
    return nullptr;
}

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
    EXPECT_EQ(aiModelSourceFromString("Ollama"), std::nullopt);
}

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

    EXPECT_EQ(Catalog::directoryEntries(home.filePath("f")),
        (QStringList { home.filePath("f/a"), home.filePath("f/b"), home.filePath("f/link-to-dir"),
            home.filePath("f/link-to-file") }));
    EXPECT_EQ(Catalog::subdirectories(home.filePath("f")), QStringList { home.filePath("f/b") });
    EXPECT_EQ(Catalog::regularFiles(home.filePath("f"), false),
        (QStringList { home.filePath("f/a"), home.filePath("f/b/file") }));
    EXPECT_EQ(Catalog::regularFiles(home.filePath("f"), true),
        (QStringList { home.filePath("f/a"), home.filePath("f/b/file"), home.filePath("f/link-to-dir"),
            home.filePath("f/link-to-file") }));
    EXPECT_TRUE(Catalog::directoryEntries(home.filePath("linked-folder")).isEmpty());
    EXPECT_TRUE(Catalog::regularFiles(home.filePath("linked-folder"), true).isEmpty());
    EXPECT_FALSE(Catalog::isPlainItem(home.filePath("f/link-to-file"), Catalog::Kind::regularFile));
    EXPECT_EQ(Catalog::latestModificationDate({}), std::nullopt);
}

// ----- LM Studio's models folder -----

struct LMStudioCase {
    const char* name;
    QByteArray settings; // empty: no settings file
    QByteArray pointer; // empty: no pointer file
    const char* expected; // relative to home; empty: none
};

class LMStudioFolderTest : public testing::TestWithParam<LMStudioCase> { };

TEST_P(LMStudioFolderTest, FindsTheFolderOrRefusesIt)
{
    const LMStudioCase& c = GetParam();
    TempHome home;
    home.makeDir("Models");
    home.makeDir("lm-home/models");
    home.makeDir(".lmstudio/models");
    if (!c.settings.isEmpty()) home.writeFile(".lmstudio/settings.json", c.settings);
    if (!c.pointer.isEmpty()) home.writeFile(".lmstudio-home-pointer", c.pointer);
    const std::optional<QString> folder = Catalog::lmStudioModelsFolder(home.path());
    ASSERT_TRUE(folder);
    EXPECT_EQ(QDir::cleanPath(*folder), home.filePath(QLatin1String(c.expected)));
}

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
    EXPECT_EQ(Catalog::ollamaModelsFolder(home.path(), { { "OLLAMA_MODELS", "" } }), ollama);
    EXPECT_EQ(
        Catalog::ollamaModelsFolder(home.path(), { { "OLLAMA_MODELS", custom + "/none" } }), std::nullopt);
    EXPECT_EQ(Catalog::ollamaModelsFolder(home.path(), { { "OLLAMA_MODELS", "~/custom" } }), std::nullopt);
    EXPECT_EQ(Catalog::huggingFaceHubFolder(home.path(), {}), hub);
    EXPECT_EQ(Catalog::huggingFaceHubFolder(
                  home.path(), { { "HF_HUB_CACHE", custom }, { "HF_HOME", home.filePath("hfhome") } }),
        custom);
    EXPECT_EQ(QDir::cleanPath(
                  *Catalog::huggingFaceHubFolder(home.path(), { { "HF_HOME", home.filePath("hfhome") } })),
        home.filePath("hfhome/hub"));
}

// ----- Readers on the three stores -----

class AIModelCatalogStoresTest : public testing::Test {
protected:
    ModelStores stores;
    QList<AIModel> listed = Catalog::models(stores.home.path(), {});
};

TEST_F(AIModelCatalogStoresTest, LMStudioModelsCarryNamesFormatsAndAllocatedSizes)
{
    const AIModel* qwen = find(listed, "lmStudio:lmstudio-community/Qwen-7B-GGUF");
    ASSERT_TRUE(qwen);
    EXPECT_EQ(qwen->name, "Qwen-7B-GGUF");
    EXPECT_EQ(qwen->publisher, "lmstudio-community");
    EXPECT_EQ(qwen->format, "GGUF");
    const QString folder = QFileInfo(stores.qwenGGUF).absolutePath();
    EXPECT_EQ(qwen->url, folder);
    EXPECT_EQ(qwen->sizeBytes,
        allocated(stores.qwenGGUF) + allocated(folder + "/extra.safetensors")
            + allocated(folder + "/config.json"));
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
    EXPECT_EQ(model->name, "org/name");
    EXPECT_EQ(model->publisher, "org");
    EXPECT_EQ(model->format, "safetensors");
    // The snapshot link is not measured through: only the blob counts.
    EXPECT_EQ(model->sizeBytes,
        allocated(stores.hub() + "/models--org--name/blobs/abc123")
            + allocated(stores.hub() + "/models--org--name/refs/main"));
    EXPECT_EQ(model->modifiedAt,
        Catalog::latestModificationDate({ stores.hub() + "/models--org--name/blobs/abc123" }));

    const AIModel* dataset = find(listed, "huggingFace:datasets--org--data");
    ASSERT_TRUE(dataset);
    EXPECT_EQ(dataset->format, "dataset");
    const AIModel* single = find(listed, "huggingFace:models--single");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->name, "single");
    EXPECT_EQ(single->publisher, std::nullopt);
    EXPECT_EQ(single->format, "GGUF");
    const AIModel* split = find(listed, "huggingFace:models--org--name--x");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->name, "org/name--x");
    EXPECT_FALSE(find(listed, "huggingFace:models--"));
    EXPECT_FALSE(find(listed, "huggingFace:models----nothing"));
    EXPECT_FALSE(find(listed, "huggingFace:spaces--org--app"));
}

TEST_F(AIModelCatalogStoresTest, OllamaTagsSharingABlobFreeOnlyTheirOwnBlobs)
{
    const AIModel* latest = find(listed, "ollama:llama3:latest");
    const AIModel* eightB = find(listed, "ollama:llama3:8b");
    ASSERT_TRUE(latest && eightB);
    EXPECT_EQ(latest->name, "llama3:latest");
    EXPECT_EQ(latest->format, "GGUF");
    EXPECT_EQ(latest->publisher, std::nullopt);
    EXPECT_EQ(latest->url, stores.ollamaRoot() + "/manifests/registry.ollama.ai/library/llama3/latest");
    EXPECT_EQ(latest->sizeBytes, allocated(stores.weights) + allocated(stores.latestConfig));
    EXPECT_EQ(latest->freesBytes, allocated(stores.latestConfig));
    EXPECT_LT(eightB->freesBytes, eightB->sizeBytes);
    EXPECT_FALSE(latest->isIncomplete);

    const AIModel* qwen = find(listed, "ollama:hf.co/bartowski/qwen:Q4");
    ASSERT_TRUE(qwen);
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
    std::stable_sort(sorted.begin(), sorted.end(), Catalog::listedBefore);
    EXPECT_EQ(ids(listed), ids(sorted));
    EXPECT_EQ(listed.first().id, "lmStudio:lmstudio-community/Qwen-7B-GGUF");
    EXPECT_EQ(listed.last().source, AIModelSource::huggingFace);
    EXPECT_EQ(listed.size(), 2 + 3 + 4);

    AIModel a;
    a.id = "ollama:a:1";
    a.source = AIModelSource::ollama;
    a.sizeBytes = 5;
    AIModel upper = a;
    upper.id = "ollama:Z:1";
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

class OllamaBlobTest : public testing::TestWithParam<DigestCase> { };

TEST_P(OllamaBlobTest, OnlyAPlainSha256BlobResolves)
{
    TempHome home;
    home.writeFile("m/blobs/sha256-ABCdef", "x");
    home.writeFile("target", "x");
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
