/*
 * Builds one sorted list of models from up to three stores and answers later questions about a
 * single listed model. Store folders come from the location helpers and pass a refusal check
 * before anything reads them; the accepted ones are read on threads of their own. The questions
 * start from the model's `url`, which is a tag file for an Ollama model and a folder for the
 * others, so they branch on the source first. They look at the disk afresh and reuse no sizes from
 * the listing.
 */
#include "aimodels/AIModelCatalog.h"

#include "base/PathContainment.h"
#include "scan/HomeMap.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <future>

namespace vellumtide::AIModelCatalog {

namespace {

// Sizes as the file system reports them, never a link's target; 0 when unreadable.
qint64 fileSize(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : 0;
}

// An Ollama model's data lies in blobs outside its `url`, so they are found through the manifest's
// digests. A digest without a blob is skipped, and a manifest that does not decode gives an empty
// list.
QStringList candidateFiles(const AIModel& model)
{
    if (model.source != AIModelSource::ollama) return regularFiles(model.url, false);
    const std::optional<QStringList> digests = manifestDigests(model.url);
    if (!digests) return {};
    // The manifest lies at manifests/<host>/<namespace>/<model>/<tag> below the models folder.
    const QString root = QDir::cleanPath(model.url + QStringLiteral("/../../../../.."));
    QStringList blobs;
    for (const QString& digest : *digests)
        if (const std::optional<QString> blob = ollamaBlobURL(digest, root)) blobs.append(*blob);
    return blobs;
}

// Each source's models folder where it has one.
QList<std::pair<AIModelSource, QString>> storeFolders(const QString& home, const Environment& environment)
{
    QList<std::pair<AIModelSource, QString>> stores;
    if (const std::optional<QString> folder = lmStudioModelsFolder(home))
        stores.append({ AIModelSource::lmStudio, *folder });
    if (const std::optional<QString> folder = ollamaModelsFolder(home, environment))
        stores.append({ AIModelSource::ollama, *folder });
    if (const std::optional<QString> folder = huggingFaceHubFolder(home, environment))
        stores.append({ AIModelSource::huggingFace, *folder });
    return stores;
}

} // namespace

bool listedBefore(const AIModel& a, const AIModel& b)
{
    if (a.source != b.source) return a.source < b.source;
    if (a.sizeBytes != b.sizeBytes) return a.sizeBytes > b.sizeBytes;
    // Compares by code point, since UTF-16 units would put U+1F600 (first unit D83D) before
    // U+FF21.
    return a.id.toUcs4() < b.id.toUcs4();
}

std::optional<QString> storeRefusal(AIModelSource source, const QString& folder, const QString& home)
{
    return HomeMap::current(home).storeRefusal(
        displayName(source) + QStringLiteral("'s models folder"), folder);
}

QStringList refusedStores(const QString& home, const Environment& environment)
{
    // Walks the same folders with the same check as `models`, so a store found on disk is either
    // read there or explained here.
    QStringList refusals;
    for (const auto& [source, folder] : storeFolders(home, environment))
        if (const std::optional<QString> refusal = storeRefusal(source, folder, home))
            refusals.append(*refusal);
    return refusals;
}

QList<HomeMap::Place> places(const QString& home, const Environment& environment)
{
    QList<HomeMap::Place> places;
    for (const auto& [source, folder] : storeFolders(home, environment))
        if (!storeRefusal(source, folder, home))
            places.append({ HomeMap::Kind::toolStore, folder,
                displayName(source) + QStringLiteral("'s models folder") });
    return places;
}

QList<AIModel> models(const QString& home, const Environment& environment, std::stop_token stop)
{
    std::vector<std::future<QList<AIModel>>> readers;
    for (const auto& [source, folder] : storeFolders(home, environment)) {
        if (storeRefusal(source, folder, home)) continue;
        // clang 14 captures no structured binding, so the reader takes plain copies.
        readers.push_back(std::async(std::launch::async, [source = source, folder = folder, stop] {
            switch (source) {
            case AIModelSource::lmStudio:
                return lmStudioModels(folder, stop);
            case AIModelSource::ollama:
                return ollamaModels(folder);
            case AIModelSource::huggingFace:
                return huggingFaceModels(folder, stop);
            }
            return QList<AIModel>();
        }));
    }
    QList<AIModel> all;
    // `get` waits for the reader and rethrows what it threw. The order of arrival does not matter,
    // as the sort below settles the order.
    for (auto& reader : readers)
        all.append(reader.get());
    std::sort(all.begin(), all.end(), listedBefore);
    return all;
}

std::optional<QString> largestFile(const AIModel& model)
{
    const QStringList candidates = candidateFiles(model);
    if (candidates.isEmpty()) return std::nullopt;
    QString largest = candidates.first();
    // The strict comparison keeps the earlier file on a tie: sizes 5, 9, 9 give the second file.
    // An unreadable file counts as 0.
    for (const QString& candidate : candidates)
        if (fileSize(largest) < fileSize(candidate)) largest = candidate;
    return largest;
}

OpenFileHolders::Answer inUse(const AIModel& model, const OpenFileHolders::Setup& setup, std::stop_token stop)
{
    const std::optional<QString> file = largestFile(model);
    if (!file) return {};
    return OpenFileHolders::of({ *file }, setup, stop);
}

bool isInPlace(const AIModel& model, const QString& root)
{
    // An Ollama model is a tag file with shared blobs, not a folder that could be moved whole.
    if (model.source == AIModelSource::ollama) return false;
    QString relative = QFileInfo(model.url).fileName();
    const QString parent = QFileInfo(model.url).absolutePath();
    if (model.source == AIModelSource::lmStudio) {
        // The publisher folder must be a real folder too; a link there would lead the model's path
        // elsewhere.
        if (!isPlainItem(parent, Kind::directory)) return false;
        relative = QFileInfo(parent).fileName() + u'/' + relative;
    }
    // Refuses a hidden publisher, model or entry name, which the readers would not have listed
    // either.
    if (relative.startsWith(u'.') || relative.contains(QLatin1String("/."))) return false;
    const std::optional<QString> resolvedRoot = PathContainment::resolved(root);
    // With the root at `/m`, the LM Studio model `pub/x` must still resolve to exactly `/m/pub/x`.
    // A path that no longer resolves compares unequal, so it gives false.
    return isPlainItem(model.url, Kind::directory) && resolvedRoot
        && PathContainment::resolved(model.url) == *resolvedRoot + u'/' + relative;
}

} // namespace vellumtide::AIModelCatalog
