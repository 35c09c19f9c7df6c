#include "footprint/DevToolFootprint.h"

#include "aimodels/AIModelCatalog.h"
#include "android/AndroidCatalog.h"
#include "android/AndroidPaths.h"
#include "base/Error.h"
#include "scan/GlobalCacheCatalog.h"
#include "scan/SizeCalculator.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <functional>
#include <optional>

namespace vellumtide::DevToolFootprint {

namespace {

struct Candidate {
    DevToolArea area;
    QString label;
    std::optional<QString> folder;
    // Why the tool's own page leaves the folder alone: then nothing in it will ever be cleared here.
    std::optional<QString> refusal = std::nullopt;
    // The tool's own places. A folder a setting or variable names anywhere else may be another program's,
    // so it counts only while it holds what the tool keeps there, or nothing yet.
    QStringList ownPlaces {};
    std::function<bool(const QString& folder)> holdsToolsData {};

    bool counts() const
    {
        if (!folder || refusal || !QFileInfo(*folder).isDir()) return false;
        return !holdsToolsData || ownPlaces.contains(QDir::cleanPath(*folder)) || holdsToolsData(*folder)
            || QDir(*folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// Whether the folder holds an entry of one of these names (wildcards allowed).
std::function<bool(const QString&)> holdsEntryNamed(const QStringList& names)
{
    return [names](const QString& folder) {
        return !QDir(folder)
                    .entryList(names, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty();
    };
}

QString joined(const QString& home, const char* relative)
{
    return AndroidPaths::joined(home, QLatin1String(relative));
}

// Table order: areas in their order, each area's tools in the order they are looked for.
QList<Candidate> candidates(const QString& home, const EnvironmentMap& environment)
{
    const AndroidCatalog::Locations android = AndroidCatalog::locations(home, environment);
    const std::optional<QString> ollama = environmentDirectory(QStringLiteral("OLLAMA_MODELS"), environment);
    const auto modelStore = [&home](AIModelSource source, const std::optional<QString>& folder,
                                const char* ownPlace, std::function<bool(const QString&)> holdsModels) {
        return Candidate { DevToolArea::aiModels, displayName(source), folder,
            folder ? AIModelCatalog::storeRefusal(source, *folder, home) : std::nullopt,
            { joined(home, ownPlace) }, std::move(holdsModels) };
    };
    return {
        { DevToolArea::docker, QStringLiteral("Docker Desktop"),
            joined(home, "Library/Containers/com.docker.docker/Data") },
        { DevToolArea::docker, QStringLiteral("OrbStack"), joined(home, ".orbstack") },
        { DevToolArea::docker, QStringLiteral("Colima"), joined(home, ".colima") },
        modelStore(AIModelSource::lmStudio, AIModelCatalog::lmStudioModelsFolder(home), ".lmstudio/models",
            [](const QString& folder) { return !AIModelCatalog::lmStudioModels(folder).isEmpty(); }),
        modelStore(AIModelSource::ollama, ollama.value_or(joined(home, ".ollama/models")), ".ollama/models",
            holdsEntryNamed({ QStringLiteral("manifests"), QStringLiteral("blobs") })),
        modelStore(AIModelSource::huggingFace, AIModelCatalog::huggingFaceHubFolder(home, environment),
            ".cache/huggingface/hub",
            holdsEntryNamed({ QStringLiteral("models--*"), QStringLiteral("datasets--*") })),
        { DevToolArea::android, QStringLiteral("Android SDK"), android.sdkRoot,
            AndroidCatalog::sdkRefusal(android.sdkRoot, home),
            { joined(home, "Library/Android/sdk"), joined(home, "Android/Sdk") },
            AndroidCatalog::holdsSdkFolders },
        { DevToolArea::android, QStringLiteral("Emulators"), android.avdHome,
            AndroidCatalog::avdHomeRefusal(android.avdHome, home), { joined(home, ".android/avd") },
            holdsEntryNamed({ QStringLiteral("*.avd"), QStringLiteral("*.ini") }) },
    };
}

QProcessEnvironment processEnvironment(const EnvironmentMap& environment)
{
    QProcessEnvironment result;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

// A missing folder keeps its cleaned path: Qt's canonical form of it is empty, and an empty path
// followed by "/" would prefix every other path.
QStringList cachePaths(const QString& home, const EnvironmentMap& environment)
{
    QStringList paths { joined(home, ".gradle"), joined(home, ".npm"), joined(home, "Library/Caches") };
    for (const GlobalCacheEntry& entry : GlobalCacheCatalog::entries(home, processEnvironment(environment)))
        paths << entry.url;
    for (QString& path : paths)
        path = AndroidPaths::resolvedOrStandardized(path);
    return paths;
}

// Equal, or one inside the other, compared on whole components.
bool overlaps(const QString& path, const QString& other)
{
    return path == other || path.startsWith(other + u'/') || other.startsWith(path + u'/');
}

// Of two kept folders where one holds the other (an AVD folder inside the SDK, OLLAMA_MODELS inside LM
// Studio's), the inner one's bytes are already in the outer one's.
QList<Location> outermost(const QList<Location>& kept)
{
    QList<Location> result;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        bool covered = false;
        for (qsizetype j = 0; j < kept.size() && !covered; ++j) {
            const bool inside = kept[i].resolved.startsWith(kept[j].resolved + u'/');
            covered = inside || (j < i && kept[i].resolved == kept[j].resolved);
        }
        if (!covered) result << kept[i];
    }
    return result;
}

} // namespace

QList<Location> locations(const QString& home, const EnvironmentMap& environment)
{
    const QStringList caches = cachePaths(home, environment);
    QList<Location> kept;
    for (const Candidate& candidate : candidates(home, environment)) {
        if (!candidate.counts()) continue;
        const QString resolved = AndroidPaths::resolvedOrStandardized(*candidate.folder);
        const bool isCache = std::any_of(
            caches.cbegin(), caches.cend(), [&](const QString& cache) { return overlaps(resolved, cache); });
        if (!isCache) kept << Location { candidate.area, candidate.label, *candidate.folder, resolved };
    }
    return outermost(kept);
}

DevToolComponent measured(const Location& location, std::stop_token stop)
{
    try {
        // The resolved folder, since a folder reached through a link would measure as the link alone.
        return { location.label, location.url, SizeCalculator::size(location.resolved, stop) };
    } catch (const Error&) {
        return { location.label, location.url, 0 };
    }
}

QList<DevToolUsage> usages(const QList<Location>& locations, const QList<DevToolComponent>& components)
{
    QList<DevToolUsage> result;
    for (const DevToolArea area : allDevToolAreas) {
        DevToolUsage usage { area, {} };
        for (qsizetype i = 0; i < std::min(locations.size(), components.size()); ++i)
            if (locations[i].area == area) usage.components << components[i];
        if (!usage.components.isEmpty()) result << usage;
    }
    return result;
}

} // namespace vellumtide::DevToolFootprint
