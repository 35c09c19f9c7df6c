#include "aimodels/AIModelCatalog.h"
#include "core/aimodels/ModelStoreFixture.h"

#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;
namespace Catalog = vellumtide::AIModelCatalog;

namespace {

AIModel listed(const ModelStores& stores, const QString& id)
{
    for (const AIModel& model : Catalog::models(stores.home.path(), {}))
        if (model.id == id) return model;
    ADD_FAILURE() << "not listed: " << id.toStdString();
    return {};
}

// An lsof that writes down the file it was asked about and finds nobody.
OpenFileHolders::Setup recordingLsof(FakeTools& tools)
{
    return { tools.add("lsof", "echo \"$@\" > \"$(dirname \"$0\")/asked\"; exit 1\n"),
        QStringLiteral("/bin/ps"), 5 };
}

QString asked(const FakeTools& tools)
{
    QFile file(tools.folder() + "/asked");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

TEST(AIModelInUseTest, OnlyTheLargestFileOfAModelIsAsked)
{
    ModelStores stores;
    FakeTools tools;
    const OpenFileHolders::Setup setup = recordingLsof(tools);

    EXPECT_EQ(Catalog::inUse(listed(stores, "lmStudio:lmstudio-community/Qwen-7B-GGUF"), setup),
        OpenFileHolders::Answer {});
    EXPECT_EQ(asked(tools), "-t -- " + stores.qwenGGUF);
    // The snapshot link is no candidate; its blob is.
    Catalog::inUse(listed(stores, "huggingFace:models--org--name"), setup);
    EXPECT_EQ(asked(tools), "-t -- " + stores.hub() + "/models--org--name/blobs/abc123");
    Catalog::inUse(listed(stores, "ollama:llama3:latest"), setup);
    EXPECT_EQ(asked(tools), "-t -- " + stores.weights);
    // Its weights blob is missing: the config blob is what is left to ask about.
    Catalog::inUse(listed(stores, "ollama:hf.co/bartowski/qwen:Q4"), setup);
    EXPECT_EQ(asked(tools), "-t -- " + stores.ollamaRoot() + "/blobs/" + ModelStores::blobName('e'));
}

TEST(AIModelInUseTest, AModelWithoutDataRunsNothing)
{
    ModelStores stores;
    FakeTools tools;
    AIModel gone = listed(stores, "lmStudio:mlx-community/Llama-3-MLX");
    gone.url += "-moved";
    EXPECT_EQ(Catalog::inUse(gone, recordingLsof(tools)), OpenFileHolders::Answer {});
    EXPECT_EQ(asked(tools), QString());
}

TEST(AIModelInUseTest, AnAppHoldingTheWeightsOpenIsNamed)
{
    ModelStores stores;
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
    EXPECT_FALSE(Catalog::isInPlace(qwen, stores.hub()));
    EXPECT_FALSE(Catalog::isInPlace(entry, stores.lmStudioRoot()));
    EXPECT_FALSE(Catalog::isInPlace(listed(stores, "ollama:llama3:8b"), stores.ollamaRoot()));

    // The folder swapped for a link to somewhere else.
    const QString moved = stores.path("elsewhere");
    ASSERT_TRUE(QDir().rename(qwen.url, moved));
    ASSERT_TRUE(QFile::link(moved, qwen.url));
    EXPECT_FALSE(Catalog::isInPlace(qwen, stores.lmStudioRoot()));
}
