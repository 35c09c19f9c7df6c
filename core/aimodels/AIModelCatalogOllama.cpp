/*
 * Reads Ollama's manifests and blobs straight from disk, and runs the `ollama` tool to list or
 * remove models. Tag files are decoded into digests, digests are matched to blob files, and sizes
 * are added up from those. Models can share blobs, so the reader first counts how many manifests
 * name each one and only then works out what a removal would free. The tool functions stand apart
 * from the reading: they look for the binary on each call and run it with a time limit.
 */
#include "aimodels/AIModelCatalog.h"

#include "aimodels/OllamaError.h"
#include "base/JsonValues.h"
#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <sys/stat.h>

namespace vellumtide::AIModelCatalog {

namespace {

std::optional<QString> digestOf(const QJsonValue& blob)
{
    const QJsonValue digest = blob.toObject().value(QStringLiteral("digest"));
    // `toObject` gives an empty object for a value of another type, so the lookup above is
    // harmless and the type is judged here.
    return blob.isObject() && digest.isString() ? std::optional(digest.toString()) : std::nullopt;
}

// Shortens the name by what is default: on the default registry `library/m/t` becomes "m:t" and
// `ns/m/t` becomes "ns/m:t". On another host the name is kept in full, "library" included.
QString modelName(const QString& host, const QString& space, const QString& model, const QString& tag)
{
    const QString base = model + u':' + tag;
    if (host != QLatin1String(ollamaDefaultRegistry)) return host + u'/' + space + u'/' + base;
    return space == QLatin1String("library") ? base : space + u'/' + base;
}

// Blobs are counted by their digest with the hex in lower case: a file system that ignores case keeps
// "sha256:AB…" and "sha256:ab…" in one file.
QString countingKey(const QString& digest)
{
    return digest.toLower();
}

qint64 allocatedBytes(const QString& file)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(file).constData(), &info) != 0) return 0;
    // `st_blocks` counts units of 512 bytes, so this is the space taken on disk, not the file's
    // length: 16 units are 8192 bytes, even if the file holds 5000.
    return qint64(info.st_blocks) * 512;
}

QString ollamaPath(const QString& binary)
{
    // The tool's own folder comes first, ahead of the usual places for programs.
    return QFileInfo(binary).absolutePath()
        + QStringLiteral(":/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin");
}

ProcessResult runOllama(
    const QString& binary, const QStringList& arguments, double timeout, std::stop_token stop)
{
    return ProcessRunner::run(
        binary, arguments, std::nullopt, { { QStringLiteral("PATH"), ollamaPath(binary) } }, timeout, stop);
}

} // namespace

std::optional<QStringList> manifestDigests(const QString& manifestFile)
{
    if (!isPlainItem(manifestFile, Kind::regularFile)) return std::nullopt;
    QFile file(manifestFile);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QJsonObject> manifest = jsonObject(file.readAll());
    // Without a "layers" array the file is not taken for a manifest.
    if (!manifest || !manifest->value(QStringLiteral("layers")).isArray()) return std::nullopt;
    // A set, because a manifest may name one digest twice and its blob must be measured once.
    QSet<QString> digests;
    const std::optional<QString> config = digestOf(manifest->value(QStringLiteral("config")));
    if (!config) return std::nullopt;
    digests.insert(*config);
    for (const QJsonValue& layer : manifest->value(QStringLiteral("layers")).toArray()) {
        const std::optional<QString> digest = digestOf(layer);
        // One layer without a digest fails the whole manifest, so a returned list is never a
        // partial one.
        if (!digest) return std::nullopt;
        digests.insert(*digest);
    }
    QStringList sorted(digests.cbegin(), digests.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QList<OllamaManifestEntry> ollamaManifests(const QString& folder)
{
    QList<OllamaManifestEntry> entries;
    // The four loops match the folder levels host, namespace, model and tag. Hidden names and tag
    // files that don't decode are passed over.
    for (const QString& host : subdirectories(QDir(folder).filePath(QStringLiteral("manifests"))))
        for (const QString& space : subdirectories(host))
            for (const QString& model : subdirectories(space))
                for (const QString& tag : directoryEntries(model))
                    if (const std::optional<QStringList> digests = manifestDigests(tag))
                        entries.append({ tag,
                            modelName(QFileInfo(host).fileName(), QFileInfo(space).fileName(),
                                QFileInfo(model).fileName(), QFileInfo(tag).fileName()),
                            *digests });
    return entries;
}

std::optional<QString> ollamaBlobURL(const QString& digest, const QString& root)
{
    if (!digest.startsWith(QLatin1String("sha256:"))) return std::nullopt;
    const QString hex = digest.mid(7);
    if (hex.isEmpty()) return std::nullopt;
    // Hex digits alone may follow the prefix, so a digest can't bring a "/" or ".." into the path
    // built below.
    for (const QChar c : hex)
        if (!isxdigit(c.unicode()) || c.unicode() > 0x7f) return std::nullopt;
    const QString blobs = QDir(root).filePath(QStringLiteral("blobs"));
    if (!isPlainItem(blobs, Kind::directory)) return std::nullopt;
    // The colon becomes a dash in the file name: "sha256:ab12" is looked up as
    // `blobs/sha256-ab12`, with the hex in the case the manifest wrote it.
    const QString blob = QDir(blobs).filePath(QStringLiteral("sha256-") + hex);
    return isPlainItem(blob, Kind::regularFile) ? std::optional(blob) : std::nullopt;
}

QList<AIModel> ollamaModels(const QString& folder)
{
    const QList<OllamaManifestEntry> entries = ollamaManifests(folder);
    // The number of manifests that name each blob. It must be complete before the second loop,
    // which would otherwise take a blob shared with a later model for unshared.
    QHash<QString, int> references;
    for (const OllamaManifestEntry& entry : entries) {
        // Collected per manifest first, so two spellings of one digest in the same manifest count
        // as one reference.
        QSet<QString> keys;
        for (const QString& digest : entry.digests)
            keys.insert(countingKey(digest));
        for (const QString& key : keys)
            ++references[key];
    }
    QList<AIModel> models;
    for (const OllamaManifestEntry& entry : entries) {
        AIModel model { .id = QStringLiteral("ollama:") + entry.name,
            .source = AIModelSource::ollama,
            .name = entry.name,
            .publisher = std::nullopt,
            .format = QStringLiteral("GGUF"),
            .url = entry.url,
            .sizeBytes = 0,
            .freesBytes = 0,
            .modifiedAt = latestModificationDate({ entry.url }),
            .isIncomplete = false,
            .keptFiles = {} };
        for (const QString& digest : entry.digests) {
            const std::optional<QString> blob = ollamaBlobURL(digest, folder);
            if (!blob) {
                // A missing blob adds no bytes but marks the model incomplete; the model is still
                // listed.
                model.isIncomplete = true;
                continue;
            }
            const qint64 bytes = allocatedBytes(*blob);
            model.sizeBytes += bytes;
            // A blob is freed only if no other manifest names it. If A has blobs of 100 and 10
            // bytes and B has the same 10 and one of 40, A's size is 110 and it frees 100, while
            // B's is 50 and it frees 40.
            if (references.value(countingKey(digest)) == 1) model.freesBytes += bytes;
        }
        models.append(model);
    }
    return models;
}

qint64 ollamaDistinctBytes(const QString& folder)
{
    QSet<QString> counted;
    qint64 total = 0;
    for (const OllamaManifestEntry& entry : ollamaManifests(folder))
        for (const QString& digest : entry.digests) {
            const std::optional<QString> blob = ollamaBlobURL(digest, folder);
            // A missing blob is not marked as counted, so another spelling of its digest can still
            // be found and added. The two models in the example above come to 150 here, not 160.
            if (!blob || counted.contains(countingKey(digest))) continue;
            counted.insert(countingKey(digest));
            total += allocatedBytes(*blob);
        }
    return total;
}

OllamaSetup OllamaSetup::standard()
{
    // Gives the candidates alone; the timeouts keep the defaults from the struct.
    return { ToolPaths::candidates(ToolPaths::Tool::ollama) };
}

std::optional<QString> ollamaBinary(const OllamaSetup& setup)
{
    for (const QString& candidate : setup.candidates) {
        const QFileInfo info(candidate);
        // Folders usually carry the execute bit too, so they are ruled out by name of kind, not by
        // permission.
        if (info.exists() && !info.isDir() && info.isExecutable()) return candidate;
    }
    return std::nullopt;
}

bool ollamaList(const OllamaSetup& setup, std::stop_token stop)
{
    const std::optional<QString> binary = ollamaBinary(setup);
    if (!binary) return false;
    try {
        const ProcessResult result = runOllama(*binary, { QStringLiteral("list") }, setup.listTimeout, stop);
        // The stop is checked after the run as well, so a cancelled check never reads as a working
        // tool.
        return !stop.stop_requested() && result.exitCode == 0;
    } catch (const ProcessRunnerError&) {
        return false;
    }
}

bool isSafeOllamaName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'-')) return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        // Format characters are invisible, such as zero-width ones and direction marks, and would
        // make a name look like another.
        return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

void ollamaRemove(const QString& name, const OllamaSetup& setup, std::stop_token stop)
{
    const std::optional<QString> binary = ollamaBinary(setup);
    // Checked before the name, so a missing tool is reported first, even for a name that would be
    // refused.
    if (!binary) throw OllamaError::notInstalled();
    // The name comes from folder names on disk; one that reads as an option must not reach the tool.
    if (!isSafeOllamaName(name)) throw OllamaError::unsafeName();
    // A `ProcessRunnerError` is not caught here, unlike in `ollamaList`, and reaches the caller.
    const ProcessResult result
        = runOllama(*binary, { QStringLiteral("rm"), name }, setup.removeTimeout, stop);
    if (result.exitCode == 0) return;
    const QString message = result.errorText().trimmed();
    // The tool's own words are preferred; with a blank error text and exit code 1 the message is
    // "ollama exited with 1".
    throw OllamaError(
        message.isEmpty() ? QStringLiteral("ollama exited with %1").arg(result.exitCode) : message);
}

} // namespace vellumtide::AIModelCatalog
