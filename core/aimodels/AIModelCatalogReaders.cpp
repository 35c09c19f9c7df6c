#include "aimodels/AIModelCatalog.h"

#include "base/CancellationError.h"
#include "scan/ProjectDetector.h"
#include "scan/SizeCalculator.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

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

// The model's own files alone, measured each on its own, where the user's files share its folder.
AIModel partsModel(AIModel model, const QStringList& own, std::stop_token stop)
{
    model.sizeBytes = 0;
    for (const QString& entry : own)
        model.sizeBytes += measured(entry, stop);
    model.freesBytes = model.sizeBytes;
    return model;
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
    ModelFolderParts parts;
    if (!isPlainItem(modelFolder, Kind::directory)) return parts;
    const QDir dir(modelFolder);
    for (const QString& name :
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dir.filePath(name);
        const bool own = isPlainItem(path, Kind::directory)
            ? holdsModelsOwnFilesOnly(path)
            : isPlainItem(path, Kind::regularFile) && isModelsOwnFile(name);
        (own ? parts.own : parts.kept).append(path);
    }
    return parts;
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
    const ModelFolderParts parts = lmStudioModelParts(modelFolder);
    if (parts.kept.isEmpty()) return folderModel(model, stop);
    model.keptFiles = parts.kept;
    return partsModel(model, parts.own, stop);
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
    const QStringList snapshots = regularFiles(QDir(entry).filePath(QStringLiteral("snapshots")), true);
    // Hugging Face links a snapshot's files to its blobs; a link's name carries the file's kind.
    if (!isDataset && !holdsModelFile(snapshots)) return std::nullopt;
    std::optional<QDateTime> modified
        = latestModificationDate(regularFiles(QDir(entry).filePath(QStringLiteral("blobs")), false));
    if (!modified) modified = latestModificationDate({ entry });
    AIModel model;
    model.id = QStringLiteral("huggingFace:") + folderName;
    model.source = AIModelSource::huggingFace;
    model.name = name;
    model.publisher = publisher;
    model.format = huggingFaceFormat(isDataset, snapshots);
    model.url = entry;
    model.modifiedAt = modified;
    return folderModel(model, stop);
}

} // namespace vellumtide::AIModelCatalog
