#include "aimodels/AIModelCatalog.h"

#include "base/CancellationError.h"
#include "scan/ProjectDetector.h"
#include "scan/SizeCalculator.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace vellumtide::AIModelCatalog {

namespace {

bool anyHasExtension(const QStringList& files, QLatin1String extension)
{
    return std::any_of(files.cbegin(), files.cend(),
        [extension](const QString& file) { return QFileInfo(file).suffix().toLower() == extension; });
}

// A cancelled measure leaves 0; the listing drops a cancelled pass as a whole.
qint64 measured(const QString& folder, std::stop_token stop)
{
    try {
        return SizeCalculator::size(folder, stop);
    } catch (const CancellationError&) {
        return 0;
    }
}

std::optional<QString> lmStudioFormat(const QStringList& files, const QString& folderName)
{
    if (anyHasExtension(files, QLatin1String("gguf"))) return QStringLiteral("GGUF");
    if (!anyHasExtension(files, QLatin1String("safetensors"))) return std::nullopt;
    return folderName.toLower().contains(QLatin1String("mlx")) ? QStringLiteral("MLX")
                                                               : QStringLiteral("safetensors");
}

std::optional<QString> huggingFaceFormat(bool isDataset, const QStringList& files)
{
    if (isDataset) return QStringLiteral("dataset");
    if (anyHasExtension(files, QLatin1String("safetensors"))) return QStringLiteral("safetensors");
    if (anyHasExtension(files, QLatin1String("gguf"))) return QStringLiteral("GGUF");
    return std::nullopt;
}

// A model kept as one folder, which removal moves whole, so it frees all it takes.
AIModel folderModel(AIModel model, std::stop_token stop)
{
    model.sizeBytes = measured(model.url, stop);
    model.freesBytes = model.sizeBytes;
    return model;
}

// The weight files of a model and what a model's download brings beside them, by name.
bool isModelsOwnFile(const QString& name)
{
    static const QSet<QString> weights { QStringLiteral("gguf"), QStringLiteral("safetensors"),
        QStringLiteral("bin"), QStringLiteral("pt"), QStringLiteral("pth"), QStringLiteral("ckpt"),
        QStringLiteral("onnx"), QStringLiteral("npz"), QStringLiteral("tflite"), QStringLiteral("model") };
    static const QRegularExpression companion(
        QStringLiteral("^(.*config.*\\.json|.*\\.index\\.json|tokenizer.*|vocab\\..*|merges\\.txt|"
                       "special_tokens_map\\.json|added_tokens\\.json|params\\.json|manifest\\.json|"
                       "model\\.yaml|chat_template\\..*|.*\\.jinja|(readme|license|licence|notice|use_policy)"
                       "(\\.(md|txt))?|\\.gitattributes)$"),
        QRegularExpression::CaseInsensitiveOption);
    return weights.contains(QFileInfo(name).suffix().toLower()) || companion.match(name).hasMatch();
}

// Whether a folder in a model's folder holds the model's files alone (a download's "original/" weights).
bool holdsModelsOwnFilesOnly(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names
        = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::all_of(names.cbegin(), names.cend(), [&dir](const QString& name) {
        const QString path = dir.filePath(name);
        if (isPlainItem(path, Kind::directory)) return holdsModelsOwnFilesOnly(path);
        return isPlainItem(path, Kind::regularFile) && isModelsOwnFile(name);
    });
}

// The model's own files alone, measured each on its own, where the user's files share its folder; the
// whole folder where it holds the model alone.
AIModel measuredModel(AIModel model, const ModelFolderParts& parts, std::stop_token stop)
{
    if (parts.kept.isEmpty()) return folderModel(model, stop);
    model.keptFiles = parts.kept;
    model.sizeBytes = 0;
    for (const QString& entry : parts.own)
        model.sizeBytes += measured(entry, stop);
    model.freesBytes = model.sizeBytes;
    return model;
}

// A folder's entries (hidden ones too), sorted by `isOwn(name, path)`.
ModelFolderParts folderParts(const QString& folder, const std::function<bool(const QString&, const QString&)>& isOwn)
{
    ModelFolderParts parts;
    if (!isPlainItem(folder, Kind::directory)) return parts;
    const QDir dir(folder);
    for (const QString& name :
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dir.filePath(name);
        (isOwn(name, path) ? parts.own : parts.kept).append(path);
    }
    return parts;
}

// The entries of a plain folder (hidden ones too); none when it is not one.
std::optional<QStringList> plainFolderEntries(const QString& folder)
{
    if (!isPlainItem(folder, Kind::directory)) return std::nullopt;
    const QDir dir(folder);
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        paths.append(dir.filePath(name));
    return paths;
}

// Whether everything below `folder` is what `isLeaf` accepts, through plain folders only.
bool holdsOnly(const QString& folder, const std::function<bool(const QString&)>& isLeaf)
{
    const std::optional<QStringList> entries = plainFolderEntries(folder);
    return entries && std::all_of(entries->cbegin(), entries->cend(), [&isLeaf](const QString& path) {
        return isPlainItem(path, Kind::directory) ? holdsOnly(path, isLeaf) : isLeaf(path);
    });
}

// Whether each entry of `folder` is a folder of one revision, holding only what `isLeaf` accepts.
bool holdsRevisionsOf(const QString& folder, const std::function<bool(const QString&)>& isLeaf)
{
    const std::optional<QStringList> entries = plainFolderEntries(folder);
    return entries && std::all_of(entries->cbegin(), entries->cend(), [&](const QString& path) {
        return isPlainItem(path, Kind::directory) && holdsOnly(path, isLeaf);
    });
}

qint64 plainFileSize(const QString& path)
{
    return isPlainItem(path, Kind::regularFile) ? QFileInfo(path).size() : -1;
}

// Whether an entry of a hub entry is laid out by the hub, named and shaped as the hub makes it.
bool isHubsOwn(const QString& name, const QString& path)
{
    // A blob is named by its digest, with ".incomplete" while it downloads: never a name with a kind of its
    // own, as the user's files have.
    static const QRegularExpression blob(QStringLiteral("^[0-9A-Za-z]+(\\.incomplete)?$"));
    // A reference names a commit: 40 characters, a line's end at most.
    constexpr qint64 referenceSize = 41;
    if (name == QLatin1String("blobs"))
        return holdsOnly(path, [](const QString& file) {
            return blob.match(QFileInfo(file).fileName()).hasMatch() && plainFileSize(file) >= 0
                && QFileInfo(file).dir().dirName() == QLatin1String("blobs");
        });
    if (name == QLatin1String("snapshots"))
        return holdsRevisionsOf(path, [](const QString& file) { return QFileInfo(file).isSymLink(); });
    if (name == QLatin1String("refs"))
        return holdsOnly(path, [](const QString& file) {
            const qint64 size = plainFileSize(file);
            return size >= 0 && size <= referenceSize;
        });
    if (name == QLatin1String(".no_exist"))
        return holdsRevisionsOf(path, [](const QString& file) { return plainFileSize(file) == 0; });
    return name.endsWith(QLatin1String(".lock")) && plainFileSize(path) == 0;
}

} // namespace

bool holdsModelFile(const QStringList& files)
{
    return std::any_of(files.cbegin(), files.cend(), [&files](const QString& file) {
        const QFileInfo info(file);
        const QString suffix = info.suffix().toLower();
        if (suffix == QLatin1String("gguf") || suffix == QLatin1String("safetensors")) return true;
        return suffix == QLatin1String("bin")
            && files.contains(info.dir().filePath(QStringLiteral("config.json")));
    });
}

QList<AIModel> lmStudioModels(const QString& folder, std::stop_token stop)
{
    QList<AIModel> models;
    for (const QString& publisher : subdirectories(folder))
        for (const QString& model : subdirectories(publisher))
            if (holdsModelFile(regularFiles(model, false)) && !ProjectDetector::isProjectFolder(model))
                models.append(lmStudioModel(model, publisher, stop));
    return models;
}

ModelFolderParts lmStudioModelParts(const QString& modelFolder)
{
    return folderParts(modelFolder, [](const QString& name, const QString& path) {
        return isPlainItem(path, Kind::directory) ? holdsModelsOwnFilesOnly(path)
                                                  : isPlainItem(path, Kind::regularFile) && isModelsOwnFile(name);
    });
}

AIModel lmStudioModel(const QString& modelFolder, const QString& publisherFolder, std::stop_token stop)
{
    const QStringList files = regularFiles(modelFolder, false);
    const QString name = QFileInfo(modelFolder).fileName();
    const QString publisher = QFileInfo(publisherFolder).fileName();
    AIModel model;
    model.id = QStringLiteral("lmStudio:") + publisher + u'/' + name;
    model.source = AIModelSource::lmStudio;
    model.name = name;
    model.publisher = publisher;
    model.format = lmStudioFormat(files, name);
    model.url = modelFolder;
    model.modifiedAt = latestModificationDate(files);
    return measuredModel(model, lmStudioModelParts(modelFolder), stop);
}

QList<AIModel> huggingFaceModels(const QString& hub, std::stop_token stop)
{
    QList<AIModel> models;
    for (const QString& entry : subdirectories(hub))
        if (std::optional<AIModel> model = huggingFaceModel(entry, stop)) models.append(*model);
    return models;
}

std::optional<AIModel> huggingFaceModel(const QString& entry, std::stop_token stop)
{
    const QString folderName = QFileInfo(entry).fileName();
    const bool isDataset = folderName.startsWith(QLatin1String("datasets--"));
    if (!isDataset && !folderName.startsWith(QLatin1String("models--"))) return std::nullopt;
    const QString rest = folderName.mid(isDataset ? 10 : 8);
    if (rest.isEmpty()) return std::nullopt;
    QString name = rest;
    std::optional<QString> publisher;
    if (const qsizetype split = rest.indexOf(QLatin1String("--")); split >= 0) {
        const QString organisation = rest.left(split);
        const QString repository = rest.mid(split + 2);
        if (organisation.isEmpty() || repository.isEmpty()) return std::nullopt;
        name = organisation + u'/' + repository;
        publisher = organisation;
    }
    const ModelFolderParts parts = huggingFaceEntryParts(entry);
    const QString blobsFolder = QDir(entry).filePath(QStringLiteral("blobs"));
    const QString snapshotsFolder = QDir(entry).filePath(QStringLiteral("snapshots"));
    // An entry the hub downloaded nothing into is the user's folder, whatever its name.
    if (!parts.own.contains(blobsFolder) && !parts.own.contains(snapshotsFolder)) return std::nullopt;
    const QStringList snapshots = regularFiles(snapshotsFolder, true);
    // Hugging Face links a snapshot's files to its blobs; a link's name carries the file's kind.
    if (!isDataset && !holdsModelFile(snapshots)) return std::nullopt;
    std::optional<QDateTime> modified
        = parts.own.contains(blobsFolder) ? latestModificationDate(regularFiles(blobsFolder, false)) : std::nullopt;
    if (!modified && parts.own.contains(snapshotsFolder)) modified = latestModificationDate(snapshots);
    AIModel model;
    model.id = QStringLiteral("huggingFace:") + folderName;
    model.source = AIModelSource::huggingFace;
    model.name = name;
    model.publisher = publisher;
    model.format = huggingFaceFormat(isDataset, snapshots);
    model.url = entry;
    model.modifiedAt = modified;
    return measuredModel(model, parts, stop);
}

ModelFolderParts huggingFaceEntryParts(const QString& entry)
{
    return folderParts(entry, isHubsOwn);
}

ModelFolderParts modelParts(const AIModel& model)
{
    switch (model.source) {
    case AIModelSource::lmStudio:
        return lmStudioModelParts(model.url);
    case AIModelSource::huggingFace:
        return huggingFaceEntryParts(model.url);
    case AIModelSource::ollama:
        break;
    }
    return {};
}

} // namespace vellumtide::AIModelCatalog
