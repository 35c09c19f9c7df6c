#pragma once

#include "aimodels/AIModel.h"
#include "base/OpenFileHolders.h"
#include "scan/HomeMap.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vellumtide {

// The models that LM Studio, Ollama and the Hugging Face tools keep under a home folder, and the two
// ways of removing them: Ollama's own tool for Ollama models, the Trash for the others. Readers never
// follow, size or date a symbolic link, and never report an error: an unreadable item is left out.
namespace AIModelCatalog {

using Environment = QHash<QString, QString>;

// --- Folder helpers (never following links) ---

enum class Kind { directory, regularFile };
// True when the item at `path` is of that kind and is not a symbolic link.
bool isPlainItem(const QString& path, Kind kind);
// The visible entries of a plain folder (names not starting with '.'), sorted by name.
QStringList directoryEntries(const QString& folder);
// The entries that are plain folders.
QStringList subdirectories(const QString& folder);
// The regular files below a plain folder, hidden ones and hidden folders skipped, links never
// descended into; links are listed only when `includingSymbolicLinks`.
QStringList regularFiles(const QString& folder, bool includingSymbolicLinks);
// The latest modification time of the files (their own, never a link's target).
std::optional<QDateTime> latestModificationDate(const QStringList& files);

// --- Store locations: each an existing folder or none ---

std::optional<QString> existingDirectory(const QString& path);
// From LM Studio's settings ("downloadsFolder"), else "models" in the home LM Studio's pointer names,
// else ".lmstudio/models". A named folder that is relative, "/", the home folder or above it is refused
// like a missing one.
std::optional<QString> lmStudioModelsFolder(const QString& home);
// OLLAMA_MODELS, else ".ollama/models".
std::optional<QString> ollamaModelsFolder(const QString& home, const Environment& environment);
// HF_HUB_CACHE, else HF_HOME's "hub", else ".cache/huggingface/hub".
std::optional<QString> huggingFaceHubFolder(const QString& home, const Environment& environment);

// Why the models folder of `source` at `folder` is neither read nor removed from, in words: it is, holds
// or lies in the home folder, a user folder or the projects folder, so it can't be trusted to hold only
// models ("LM Studio's models folder ~/Documents is left alone: it is your Documents folder."). None when
// it may be read.
std::optional<QString> storeRefusal(AIModelSource source, const QString& folder, const QString& home);
// The refusals of the models folders that `models` leaves out, in source order.
QStringList refusedStores(const QString& home, const Environment& environment);
// The models folders `models` reads, each a tool's store as the home's map places it.
QList<HomeMap::Place> places(const QString& home, const Environment& environment);

// --- Readers ---

// Whether a folder's files hold a model: a ".gguf" or ".safetensors" file, or a ".bin" file beside its
// "config.json".
bool holdsModelFile(const QStringList& files);

// An LM Studio model folder's entries (hidden ones too), sorted: the model's own (its weight files and the
// companions its download brings: configuration, tokenizer, card, licence, and folders holding only those)
// and the rest, which is the user's and stays (another file, a folder holding one, a link).
struct ModelFolderParts {
    QStringList own;
    QStringList kept;

    bool operator==(const ModelFolderParts&) const = default;
};
ModelFolderParts lmStudioModelParts(const QString& modelFolder);
// A Hugging Face hub entry's entries (hidden ones too), sorted: what the hub lays out in it and the rest,
// which stays. The hub's own: "blobs" holding only blob files named by their digest, "snapshots" holding
// revision folders of links (and folders of links) alone, "refs" holding only short reference files,
// ".no_exist" holding revision folders of empty files alone, and empty lock files.
ModelFolderParts huggingFaceEntryParts(const QString& entry);
// The parts of the model's folder as its source lays them out; an Ollama model has none.
ModelFolderParts modelParts(const AIModel& model);

// The folders two levels down (publisher, then model) that hold a model file.
QList<AIModel> lmStudioModels(const QString& folder, std::stop_token stop = {});
AIModel lmStudioModel(const QString& modelFolder, const QString& publisherFolder, std::stop_token stop = {});
QList<AIModel> huggingFaceModels(const QString& hub, std::stop_token stop = {});
// A "models--" entry whose snapshots hold a model file, or a "datasets--" entry, holding the hub's "blobs"
// or "snapshots" (a download): only what the hub lays out in it is measured and goes (see
// `huggingFaceEntryParts`), the rest is in `keptFiles`. Dated by its download, never by the folder.
std::optional<AIModel> huggingFaceModel(const QString& entry, std::stop_token stop = {});

// The folder Ollama keeps models of its default registry under, in "manifests".
inline constexpr char ollamaDefaultRegistry[] = "registry.ollama.ai";

struct OllamaManifestEntry {
    QString url; // the tag file
    QString name; // "m:t", "ns/m:t" or "host/ns/m:t"
    QStringList digests; // distinct, sorted
};

QList<OllamaManifestEntry> ollamaManifests(const QString& folder);
// The distinct digests of a manifest file (config and layers), sorted; none when it does not decode.
std::optional<QStringList> manifestDigests(const QString& manifestFile);
// The plain blob file of "sha256:<hex>" under the models folder, or none.
std::optional<QString> ollamaBlobURL(const QString& digest, const QString& root);
QList<AIModel> ollamaModels(const QString& folder);
// Allocated bytes of every blob any manifest names, each blob once.
qint64 ollamaDistinctBytes(const QString& folder);

// --- Listing ---

// The three stores read at once, ordered by source, then size (largest first), then id; a store with a
// refusal (`storeRefusal`) is not read.
QList<AIModel> models(const QString& home, const Environment& environment, std::stop_token stop = {});
bool listedBefore(const AIModel& a, const AIModel& b);

// --- Models in use ---

// The applications holding the model's largest file open, or the doubt that kept the check from
// answering. A model with nothing left to check has no holders.
OpenFileHolders::Answer inUse(const AIModel& model,
    const OpenFileHolders::Setup& setup = OpenFileHolders::Setup::standard(), std::stop_token stop = {});
// The one file the check asks about; none when the model has no data left.
std::optional<QString> largestFile(const AIModel& model);

// --- Removal in place ---

// True while the model is still a plain folder at its place under the canonical `root`: an LM Studio
// model two levels below it, a Hugging Face entry right inside it.
bool isInPlace(const AIModel& model, const QString& root);

// --- The ollama tool ---

struct OllamaSetup {
    QStringList candidates; // tried in order; the first executable file is the tool
    double listTimeout = 10;
    double removeTimeout = 120;

    static OllamaSetup standard();
};

std::optional<QString> ollamaBinary(const OllamaSetup& setup = OllamaSetup::standard());
// True when `ollama list` exits 0; false when the tool is missing, fails or outlives its time.
bool ollamaList(const OllamaSetup& setup = OllamaSetup::standard(), std::stop_token stop = {});
// True for a name that can go to the tool as one argument: not empty, not starting with '-', without
// whitespace or control characters.
bool isSafeOllamaName(const QString& name);
// `ollama rm <name>`. Throws OllamaError (not installed, an unsafe name, the tool's own complaint) or
// ProcessRunnerError.
void ollamaRemove(
    const QString& name, const OllamaSetup& setup = OllamaSetup::standard(), std::stop_token stop = {});

} // namespace AIModelCatalog

} // namespace vellumtide
