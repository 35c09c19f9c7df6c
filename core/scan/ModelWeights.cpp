/*
 * Tells trained weights by file name and searches a path for them. Names are lowered once, then
 * tested against a suffix list, the TensorFlow patterns and the ".bin" rule, which needs the names
 * of the whole folder. The search works through a list of pending folder paths and answers at the
 * first match, so for a folder it reports none only after that list has run empty.
 */
#include "scan/ModelWeights.h"

#include "scan/ArtifactCatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace vellumtide::ModelWeights {

namespace {

bool hasWeightsSuffix(const QString& lower)
{
    static const QStringList suffixes { QStringLiteral(".safetensors"), QStringLiteral(".ckpt"),
        QStringLiteral(".pt"), QStringLiteral(".pth"), QStringLiteral(".gguf"), QStringLiteral(".ggml"),
        QStringLiteral(".onnx"), QStringLiteral(".h5"), QStringLiteral(".hdf5"), QStringLiteral(".keras"),
        QStringLiteral(".tflite"), QStringLiteral(".mlmodel"), QStringLiteral(".joblib") };
    // The size test leaves out a file called just ".pt", which has the suffix but no name before
    // it.
    return std::any_of(suffixes.cbegin(), suffixes.cend(),
        [&lower](const QString& suffix) { return lower.size() > suffix.size() && lower.endsWith(suffix); });
}

// TensorFlow writes a checkpoint as "model.ckpt-1000.index" beside "model.ckpt-1000.data-00000-of-00001",
// and a saved model as "saved_model.pb" beside "variables/variables.data-00000-of-00001".
bool isTensorFlowPart(const QString& lower)
{
    static const QRegularExpression dataShard(QStringLiteral("\\.data-\\d{5}-of-\\d{5}$"));
    // ".ckpt" is looked for anywhere in the name because the step number and the part come after
    // it: "model.ckpt-1000.index" ends in none of the listed suffixes.
    return lower.contains(QLatin1String(".ckpt")) || lower == QLatin1String("saved_model.pb")
        || dataShard.match(lower).hasMatch();
}

QSet<QString> namesOf(const std::vector<DirectoryEntry>& entries)
{
    QSet<QString> names;
    for (const DirectoryEntry& entry : entries)
        if (const std::optional<QString> name = entry.name()) names.insert(*name);
    return names;
}

} // namespace

bool isWeightsFile(const QString& name, const QSet<QString>& siblings)
{
    const QString lower = name.toLower();
    if (hasWeightsSuffix(lower) || isTensorFlowPart(lower)) return true;
    // Many programs write ".bin" files, so this suffix counts only beside a "config.json", whose
    // name is compared in its exact case.
    return lower.endsWith(QLatin1String(".bin")) && siblings.contains(QStringLiteral("config.json"));
}

bool isLookedIn(const QString& name)
{
    const std::optional<CatalogMatch> match = ArtifactCatalog::match(name, {});
    return match && match->tier == CatalogTier::medium;
}

Finding lookIn(const QString& path, const DirectoryOpener& opener, int limit)
{
    const QFileInfo item(QDir::cleanPath(path));
    if (item.isSymLink()) return Finding::none;
    if (!item.isDir()) {
        if (!item.exists()) return Finding::none;
        DirectoryReader parent = DirectoryReader::open(item.absolutePath(), opener);
        return isWeightsFile(item.fileName(), namesOf(parent.entries())) ? Finding::weights : Finding::none;
    }
    int read = 0;
    // Paths, not open folders: a folder of thousands of subfolders would otherwise hold as many descriptors.
    QStringList pending { item.filePath() };
    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
        DirectoryReader reader = DirectoryReader::open(folder, opener);
        const std::vector<DirectoryEntry> entries = reader.entries();
        if (!reader.isOpen() || reader.listingError() != 0) return Finding::unknown;
        // A listing is counted whole before its names are judged: with a limit of 100, a folder of
        // 60 entries and then one of 41 give unknown, even when the second holds weights.
        read += static_cast<int>(entries.size());
        if (read > limit) return Finding::unknown;
        const QSet<QString> names = namesOf(entries);
        for (const DirectoryEntry& entry : entries) {
            const std::optional<QString> name = entry.name();
            // A name that can't be read as text can't be judged, so the look may no longer end in
            // none.
            if (!name) return Finding::unknown;
            if (entry.type == DirectoryEntry::Type::directory)
                pending.append(folder + QLatin1Char('/') + *name);
            else if (entry.type != DirectoryEntry::Type::symbolicLink && isWeightsFile(*name, names))
                return Finding::weights;
        }
    }
    return Finding::none;
}

} // namespace vellumtide::ModelWeights
