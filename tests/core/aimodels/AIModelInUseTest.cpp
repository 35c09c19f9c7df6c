/*
 * Checks the two questions put to a listed model before it is removed: whether an app holds its
 * data open, and whether its folder is still where the store keeps it. The first goes by the
 * model's largest file alone, so that choice is pinned before the answers built on it. Each test
 * lays out its own stores and lists them from disk.
 */
#include "aimodels/AIModelCatalog.h"
#include "core/aimodels/ModelStoreFixture.h"

#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;
namespace Catalog = vellumtide::AIModelCatalog;

namespace {

// Lists the stores anew on each call and returns a copy. A missing id is recorded as a failure
// without stopping the test, which goes on with an empty model.
AIModel listed(const ModelStores& stores, const QString& id)
{
    for (const AIModel& model : Catalog::models(stores.home.path(), {}))
        if (model.id == id) return model;
    ADD_FAILURE() << "not listed: " << id.toStdString();
    return {};
}

} // namespace

TEST(AIModelInUseTest, OnlyTheLargestFileOfAModelIsAsked)
{
    ModelStores stores;
    EXPECT_EQ(
        Catalog::largestFile(listed(stores, "lmStudio:lmstudio-community/Qwen-7B-GGUF")), stores.qwenGGUF);
    // The snapshot link is no candidate; its blob is.
    EXPECT_EQ(Catalog::largestFile(listed(stores, "huggingFace:models--org--name")),
        stores.hub() + "/models--org--name/blobs/abc123");
    // The weights are shared with llama3:8b and still count as this tag's largest file.
    EXPECT_EQ(Catalog::largestFile(listed(stores, "ollama:llama3:latest")), stores.weights);
    // Its weights blob is missing: the config blob is what is left to ask about.
    EXPECT_EQ(Catalog::largestFile(listed(stores, "ollama:hf.co/bartowski/qwen:Q4")),
        stores.ollamaRoot() + "/blobs/" + ModelStores::blobName('e'));
    // Another file of the model held open is not the one asked about.
    const FileHolder holder(stores.qwenGGUF, "lms-server");
    EXPECT_EQ(Catalog::inUse(listed(stores, "huggingFace:models--org--name")), OpenFileHolders::Answer {});
}

TEST(AIModelInUseTest, AModelWithoutDataAsksNothing)
{
    ModelStores stores;
    AIModel gone = listed(stores, "lmStudio:mlx-community/Llama-3-MLX");
    // Only the copy's path changes; nothing moves on disk. The path now names nothing, so there is
    // no file to ask about and the answer is empty.
    gone.url += "-moved";
    EXPECT_EQ(Catalog::largestFile(gone), std::nullopt);
    EXPECT_EQ(Catalog::inUse(gone), OpenFileHolders::Answer {});
}

TEST(AIModelInUseTest, AnAppHoldingTheWeightsOpenIsNamed)
{
    ModelStores stores;
    // Has to live until the question is asked. The weights are shared, so asking about the 8b tag
    // finds the holder too.
    const FileHolder holder(stores.weights, "llama-server");
    EXPECT_EQ(Catalog::inUse(listed(stores, "ollama:llama3:8b")),
        (OpenFileHolders::Answer { { "llama-server" }, std::nullopt }));
}

TEST(AIModelInPlaceTest, OnlyAPlainFolderAtItsPlaceUnderTheRootMayBeTrashed)
{
    ModelStores stores;
    const AIModel qwen = listed(stores, "lmStudio:lmstudio-community/Qwen-7B-GGUF");
    const AIModel entry = listed(stores, "huggingFace:models--org--name");
    EXPECT_TRUE(Catalog::isInPlace(qwen, stores.lmStudioRoot()));
    EXPECT_TRUE(Catalog::isInPlace(entry, stores.hub()));
    // A real folder in its own store still fails against the root of another.
    EXPECT_FALSE(Catalog::isInPlace(qwen, stores.hub()));
    EXPECT_FALSE(Catalog::isInPlace(entry, stores.lmStudioRoot()));
    // An Ollama model is a manifest file with shared blobs, not a folder of its own.
    EXPECT_FALSE(Catalog::isInPlace(listed(stores, "ollama:llama3:8b"), stores.ollamaRoot()));

    // The folder swapped for a link to somewhere else.
    const QString moved = stores.path("elsewhere");
    // The path still leads to the same files through the link, so a check that only asked whether
    // the folder exists would pass.
    ASSERT_TRUE(QDir().rename(qwen.url, moved));
    ASSERT_TRUE(QFile::link(moved, qwen.url));
    EXPECT_FALSE(Catalog::isInPlace(qwen, stores.lmStudioRoot()));
}
