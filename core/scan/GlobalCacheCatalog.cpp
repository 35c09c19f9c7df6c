#include "scan/GlobalCacheCatalog.h"

#include "base/PathContainment.h"
#include "base/XdgFolders.h"
#include "scan/HomeMap.h"
#include "scan/HomePlaces.h"
#include "scan/ScannedFolders.h"
#include "trash/TrashTexts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace vellumtide::GlobalCacheCatalog {

namespace {

// The freedesktop folder a tool keeps its cache under when it does not use the table path.
enum class Base { none, cacheHome, dataHome };

using OwnName = GlobalCacheOwnership::OwnName;

struct Row {
    const char* id;
    const char* name;
    const char* detail;
    // Paths of name patterns only this cache's folder holds (see GlobalCacheOwnership::showsLayout): one of
    // its own entries must show one.
    QStringList layout;
    // Everything the tool makes at the top of its cache's folder; anything else there is the user's or
    // another program's.
    QList<OwnName> own;
    Base ownBase = Base::none;
    const char* ownPath = nullptr; // relative to `ownBase`
};

// A folder the tool makes, which goes whole unless a repository or project lies anywhere inside outside
// `packages` and `checkouts` (see OwnName).
OwnName folderNamed(const char* pattern, const char* packages = "", const char* checkouts = "")
{
    return { QString::fromUtf8(pattern), OwnName::Kind::folder, QString::fromUtf8(packages),
        QString::fromUtf8(checkouts) };
}

OwnName fileNamed(const char* pattern)
{
    return { QString::fromUtf8(pattern), OwnName::Kind::file };
}

#ifdef Q_OS_MACOS
constexpr bool usesFreedesktopPlaces = false;
#else
constexpr bool usesFreedesktopPlaces = true;
#endif

// Gradle's folder of one Gradle version: "8.5", "8.10.2", "8.11-rc-1", "8.12-milestone-1"; never a year
// ("2023") or a date ("2024.10") a user keeps beside it.
constexpr const char* gradleVersion = R"([1-9][0-9]?\.[0-9]{1,2}(\.[0-9]{1,2})?(-(rc|milestone)-[0-9]+)?)";
// A device's symbols folder: "17.0 (21A329)", "iPhone14,2 17.0 (21A329) arm64e".
constexpr const char* deviceSymbols = R"(([A-Za-z]+[0-9]+,[0-9]+ )?[0-9]+(\.[0-9]+)* \([0-9]+[A-Z]+[0-9]+[a-z]?\)( [a-z0-9_]+)?)";
// Xcode's folder of one project: its name, '-' and 28 lower-case letters.
constexpr const char* derivedProject = R"(.+-[a-z]{28})";
// A Homebrew download or checkout: "<formula>--<version>".
constexpr const char* brewDownload = R"([A-Za-z0-9@_+.-]+--[A-Za-z0-9@_+.-]+)";

const QList<Row>& cacheRows()
{
    static const QList<Row> rows {
        { "Library/Developer/Xcode/DerivedData", "Xcode DerivedData",
            "Build products and indexes. Xcode regenerates them on the next build.",
            { R"((ModuleCache|SymbolCache|SDKStatCaches|CompilationCache)\.noindex)",
                R"(.+-[a-z]{28}/Index\.noindex)", R"(.+-[a-z]{28}/Build/Intermediates\.noindex)" },
            { folderNamed(R"((ModuleCache|SymbolCache|SDKStatCaches|CompilationCache|Index)\.noindex)"),
                // Swift packages a project uses are checked out, with their repositories, by Xcode itself.
                folderNamed(derivedProject, "", "SourcePackages") } },
        { "Library/Developer/Xcode/iOS DeviceSupport", "iOS device support",
            "Debug symbols copied from connected iPhones. Recreated when a device reconnects.",
            { QString::fromUtf8(deviceSymbols) + QStringLiteral("/Symbols") }, { folderNamed(deviceSymbols) } },
        { "Library/Developer/Xcode/watchOS DeviceSupport", "watchOS device support",
            "Debug symbols copied from paired watches. Recreated when the watch reconnects.",
            { QString::fromUtf8(deviceSymbols) + QStringLiteral("/Symbols") }, { folderNamed(deviceSymbols) } },
        { "Library/Developer/CoreSimulator/Caches", "Simulator caches",
            "Simulator runtime caches. Regenerated on demand.", { "dyld" }, { folderNamed("dyld") } },
        { "Library/Caches/Homebrew", "Homebrew downloads",
            "Downloaded bottles and sources. Homebrew downloads again what it needs.",
            { "downloads", "Cask", "api", "bootsnap" },
            { folderNamed("downloads"), folderNamed("Cask"), folderNamed("api"), folderNamed("bootsnap"),
                fileNamed(brewDownload), folderNamed(brewDownload),
                fileNamed(R"(portable-ruby-[0-9][0-9A-Za-z_.-]*)"), fileNamed(R"(\.cleaned)") },
            Base::cacheHome, "Homebrew" },
        { "Library/Caches/CocoaPods", "CocoaPods cache",
            "Downloaded pod archives. Downloaded again on the next pod install.", { "Pods" },
            { folderNamed("Pods", "(Release|External)/[^/]+/[^/]+"), fileNamed(R"(search_index\.json)") } },
        { "Library/Caches/Yarn", "Yarn cache", "Package cache. Downloaded again on the next install.",
            { "v[0-9]+" }, { folderNamed("v[0-9]+", "npm-.+-[0-9a-f]{40}(-integrity)?") }, Base::cacheHome, "yarn" },
        { "Library/Caches/pip", "pip cache", "Downloaded wheels. Downloaded again on the next install.",
            { "http", "http-v2", "wheels", "selfcheck" },
            { folderNamed("http"), folderNamed("http-v2"), folderNamed("wheels"), folderNamed("selfcheck"),
                fileNamed(R"(selfcheck\.json)") },
            Base::cacheHome, "pip" },
        { "Library/pnpm/store", "pnpm store",
            "Content addressed package store. Downloaded again as projects need packages.", { "v[0-9]+" },
            { folderNamed("v[0-9]+") }, Base::dataHome, "pnpm/store" },
        { ".npm/_cacache", "npm cache", "Package cache. Downloaded again on the next install.",
            { "content-v2", "index-v5" },
            { folderNamed("content-v2"), folderNamed("index-v5"), folderNamed("tmp") } },
        { ".gradle/caches", "Gradle caches",
            "Dependency and build caches. Downloaded again and rebuilt on the next build.",
            { "modules-2", "transforms-[1-9]", "jars-[1-9]", "build-cache-1", "journal-1" },
            // Gradle unpacks libraries into a transform's folder, named by a digest.
            { folderNamed("modules-2"), folderNamed("transforms-[1-9]", "[0-9a-f]{32}"), folderNamed("jars-[1-9]"),
                folderNamed("build-cache-1"), folderNamed("journal-1"), folderNamed(gradleVersion),
                folderNamed("kotlin-dsl"), fileNamed(R"(user-id\.txt)"), fileNamed(R"(user-id\.txt\.lock)"),
                fileNamed(R"(CACHEDIR\.TAG)") } },
        { ".cargo/registry", "Cargo registry",
            "Crate downloads and index. Downloaded again on the next cargo build.",
            { "index/.+-[0-9a-f]{16}" },
            // A registry's index may be Cargo's own clone; its sources are crates, each with a Cargo.toml.
            { folderNamed("index", "", R"([^/]+-[0-9a-f]{16})"), folderNamed("cache"),
                folderNamed("src", R"([^/]+-[0-9a-f]{16}/[^/]+)"), fileNamed(R"(CACHEDIR\.TAG)") } },
        // A Maven repository's top folders are the first parts of its groups' names, any name at all, so it
        // goes by the versions Maven downloaded into them, each known by its record of where it came from.
        { ".m2/repository", "Maven repository", "Downloaded artifacts. Downloaded again on the next build.", {},
            { { R"([A-Za-z0-9_][A-Za-z0-9_.-]*)", OwnName::Kind::folder, {}, {}, OwnName::Units::mavenVersions } } },
        { "go/pkg/mod/cache", "Go module cache", "Module downloads. Downloaded again on the next go build.",
            // Go keeps each module's repository as a bare clone of its own, named by a digest.
            { "download", "vcs" },
            { folderNamed("download"), folderNamed("vcs", "", "[0-9a-f]{64}"), fileNamed("lock") } },
    };
    return rows;
}

// The folders where the row's cache may be, in the order they are tried.
QStringList places(const Row& row, const QString& home, const XdgFolders& xdg)
{
    QStringList paths { home + QLatin1Char('/') + QString::fromUtf8(row.id) };
    if (usesFreedesktopPlaces && row.ownBase != Base::none)
        paths.append((row.ownBase == Base::cacheHome ? xdg.cacheHome : xdg.dataHome) + QLatin1Char('/')
            + QString::fromUtf8(row.ownPath));
    return paths;
}

std::optional<QString> firstFolder(const QStringList& paths)
{
    for (const QString& path : paths)
        if (QFileInfo(path).isDir()) return path;
    return std::nullopt;
}

const Row* rowOf(const QString& id)
{
    const QList<Row>& rows = cacheRows();
    const auto found
        = std::find_if(rows.cbegin(), rows.cend(), [&id](const Row& row) { return id == QString::fromUtf8(row.id); });
    return found == rows.cend() ? nullptr : &*found;
}

// The canonical folder the cache's data lies in, when the cache is a link or lies under a linked folder of
// the home; none when the folder is where its path says.
std::optional<QString> linkedTarget(const QString& url, const QString& home, const QString& realHome)
{
    const QFileInfo info(url);
    const QString real = info.canonicalFilePath();
    if (info.isSymLink()) return real;
    if (realHome.isEmpty() || !PathContainment::liesIn(url, home)) return std::nullopt;
    if (real.isEmpty() || real == realHome + url.mid(home.size())) return std::nullopt;
    return real;
}

// The link (or the cache's folder) named through its folder's real path, its own name kept.
QString linkThroughRealFolder(const QString& url)
{
    const QFileInfo link(url);
    const QString folder = QFileInfo(link.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + u'/' + link.fileName();
}

// "it is your projects folder" as said of the folder itself: "~/Code is your projects folder".
QString leftAloneAs(const QString& shownFolder, const QString& reason)
{
    const QString verb = reason.startsWith(QLatin1String("it ")) ? reason.mid(3) : reason;
    return QStringLiteral("Left alone: %1 %2.").arg(shownFolder, verb);
}

} // namespace

QList<GlobalCacheEntry> entries(
    const QString& home, const QProcessEnvironment& environment, const std::optional<QString>& projectsFolder)
{
    const QString base = QDir::cleanPath(home);
    const XdgFolders xdg = XdgFolders::of(base, environment);
    const QString canonicalHome = QFileInfo(base).canonicalFilePath();
    QList<GlobalCacheEntry> present;
    for (const Row& row : cacheRows()) {
        const std::optional<QString> url = firstFolder(places(row, base, xdg));
        if (!url) continue;
        const std::optional<QString> target = linkedTarget(*url, base, canonicalHome);
        QString shownPath = HomeMap::shown(*url, base);
        // The target is canonical, so it is shown against the home's canonical path.
        if (target)
            shownPath += QStringLiteral(" \u2192 ")
                + HomeMap::shown(*target, canonicalHome.isEmpty() ? base : canonicalHome);
        GlobalCacheEntry entry { QString::fromUtf8(row.id), QString::fromUtf8(row.name), *url,
            QString::fromUtf8(row.detail), shownPath, FileIdentity::of(*url), target };
        const Examination examined = examine(entry, base, environment, projectsFolder);
        entry.leftAlone = examined.leftAlone;
        for (const GlobalCacheOwnership::OwnEntry& own : examined.sorting.own)
            entry.ownEntries.append(own.path);
        entry.kept = GlobalCacheOwnership::keptWords(examined.sorting.kept);
        present.append(entry);
    }
    return present;
}

Examination examine(const GlobalCacheEntry& entry, const QString& home, const QProcessEnvironment& environment,
    const std::optional<QString>& projectsFolder)
{
    const std::optional<QString> location = PathContainment::resolved(entry.url);
    if (!location || !QFileInfo(*location).isDir()) return { TrashTexts::gone(), {} };
    const HomeMap map = HomeMap::of(home, environment,
        QStringList { HomeMap::projectsFolder(home) } + (projectsFolder ? QStringList { *projectsFolder } : QStringList {}),
        ScannedFolders::all(), HomePlaces::all());
    const QString where = map.shown(*location);
    // A store that is, holds or lies in a folder the user keeps, or a project, is not read at all; a project
    // among its entries only stays itself.
    if (const std::optional<QString> refusal = map.placeRefusal(*location))
        return { leftAloneAs(where, *refusal), {} };
    if (PathContainment::liesIn(linkThroughRealFolder(entry.url), *location))
        return { leftAloneAs(where, QStringLiteral("holds the cache's own link")), {} };
    if (map.isTopLevelOfHome(*location))
        return { leftAloneAs(where, QStringLiteral("is a folder of your own")), {} };
    const Row* row = rowOf(entry.id);
    Examination examined { std::nullopt, GlobalCacheOwnership::sort(*location, row ? row->own : QList<OwnName> {}) };
    const GlobalCacheOwnership::Sorting& sorting = examined.sorting;
    // A folder its tool emptied holds nothing of its own either, but only one holding nothing the tool
    // names is not the cache's.
    const bool nothingNamedAsTheTools = std::all_of(sorting.kept.cbegin(), sorting.kept.cend(),
        [](const GlobalCacheOwnership::Kept& kept) { return kept.why == GlobalCacheOwnership::notTheCachesOwn(); });
    if (sorting.own.isEmpty() && !sorting.kept.isEmpty() && nothingNamedAsTheTools)
        examined.leftAlone = leftAloneAs(where, QStringLiteral("holds nothing this cache's tool makes"));
    else if (!sorting.own.isEmpty() && !GlobalCacheOwnership::showsLayout(sorting, row->layout))
        examined.leftAlone = leftAloneAs(where, QStringLiteral("holds none of this cache's own folders"));
    return examined;
}

std::optional<QString> whyLeftAlone(const GlobalCacheEntry& entry, const QString& home,
    const std::optional<QString>& projectsFolder, const QProcessEnvironment& environment)
{
    return examine(entry, QDir::cleanPath(home), environment, projectsFolder).leftAlone;
}

} // namespace vellumtide::GlobalCacheCatalog
