// An Ollama manifest (manifests/<host>/<namespace>/<model>/<tag>): the blobs a model is made of.
#include "aimodels/AIModelCatalog.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFolder.h"

#include <algorithm>

using namespace vellumtide;
using namespace mossgate::fuzz;

// Writes the input as the single manifest of a models folder, then has the catalog read that
// folder from disk. The entries are checked for count, name and digest order; the model list and
// the byte total are computed only to see that they return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzFolder& folder = FuzzFolder::holding(
        QStringLiteral("models/manifests/registry.ollama.ai/library/model/latest"), data, size);
    const QString models = folder.filePath(QStringLiteral("models"));
    const QList<AIModelCatalog::OllamaManifestEntry> entries = AIModelCatalog::ollamaManifests(models);
    require(entries.size() <= 1, "one manifest, one model at most");
    for (const AIModelCatalog::OllamaManifestEntry& entry : entries) {
        // The name comes from the manifest's place, not its bytes: registry.ollama.ai and library
        // are dropped, and model/latest becomes "model:latest", whatever the input holds.
        require(entry.name == QLatin1String("model:latest"), "the default registry's model is named short");
        // is_sorted accepts equal neighbours, so adjacent_find must also find none; in a sorted
        // list any duplicates stand side by side.
        require(std::is_sorted(entry.digests.begin(), entry.digests.end())
                && std::adjacent_find(entry.digests.begin(), entry.digests.end()) == entry.digests.end(),
            "digests are distinct and sorted");
    }
    AIModelCatalog::ollamaModels(models);
    AIModelCatalog::ollamaDistinctBytes(models);
    return 0;
}
