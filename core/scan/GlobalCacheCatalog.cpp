#include "scan/GlobalCacheCatalog.h"

#include "base/XdgFolders.h"
#include "scan/GlobalCacheOwnership.h"
#include "scan/ScannedFolders.h"
#include "trash/TrashTexts.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

namespace vellumtide::GlobalCacheCatalog {

namespace {

// The freedesktop folder a tool keeps its cache under when it does not use the table path.
enum class Base { none, cacheHome, dataHome };

struct Row {
    const char* id;
    const char* name;
    const char* detail;
    // Entry names only this cache's folder holds, separated by spaces (see GlobalCacheOwnership::Place).
    const char* layout;
    // Every entry the tool makes at the top of its cache's folder, separated by spaces (see
    // GlobalCacheOwnership::Place::own).
    const char* own;
    Base ownBase = Base::none;
    const char* ownPath = nullptr; // relative to `ownBase`
};

#ifdef Q_OS_MACOS
constexpr bool usesFreedesktopPlaces = false;
#else
constexpr bool usesFreedesktopPlaces = true;
#endif

constexpr std::array<Row, 14> kCaches { {
    { "Library/Developer/Xcode/DerivedData", "Xcode DerivedData",
        "Build products and indexes. Xcode regenerates them on the next build.",
        "ModuleCache.noindex SymbolCache.noindex SDKStatCaches.noindex CompilationCache.noindex "
        "*/Index.noindex */Build/Intermediates.noindex",
        "*.noindex *-????????????????????????????" },
    { "Library/Developer/Xcode/iOS DeviceSupport", "iOS device support",
        "Debug symbols copied from connected iPhones. Recreated when a device reconnects.", "*/Symbols",
        "*[0-9]?(*)" },
    { "Library/Developer/Xcode/watchOS DeviceSupport", "watchOS device support",
        "Debug symbols copied from paired watches. Recreated when the watch reconnects.", "*/Symbols",
        "*[0-9]?(*)" },
    { "Library/Developer/CoreSimulator/Caches", "Simulator caches",
        "Simulator runtime caches. Regenerated on demand.", "dyld", "dyld" },
    { "Library/Caches/Homebrew", "Homebrew downloads",
        "Downloaded bottles and sources. Homebrew downloads again what it needs.",
        "downloads Cask api bootsnap", "downloads Cask api bootsnap *--*+ portable-ruby-* *.json",
        Base::cacheHome, "Homebrew" },
    { "Library/Caches/CocoaPods", "CocoaPods cache",
        "Downloaded pod archives. Downloaded again on the next pod install.", "Pods",
        "Pods search_index.json" },
    { "Library/Caches/Yarn", "Yarn cache", "Package cache. Downloaded again on the next install.", "v[0-9]*",
        "v[0-9]*", Base::cacheHome, "yarn" },
    { "Library/Caches/pip", "pip cache", "Downloaded wheels. Downloaded again on the next install.",
        "http http-v2 wheels selfcheck", "http http-v2 wheels selfcheck selfcheck.json", Base::cacheHome,
        "pip" },
    { "Library/pnpm/store", "pnpm store",
        "Content addressed package store. Downloaded again as projects need packages.", "v[0-9]*", "v[0-9]*",
        Base::dataHome, "pnpm/store" },
    { ".npm/_cacache", "npm cache", "Package cache. Downloaded again on the next install.",
        "content-v2 index-v5", "content-v2 index-v5 tmp" },
    { ".gradle/caches", "Gradle caches",
        "Dependency and build caches. Downloaded again and rebuilt on the next build.",
        "modules-2 transforms-* jars-* build-cache-* journal-1",
        "modules-* transforms-* jars-* build-cache-* journal-* [0-9]*.[0-9]* kotlin-dsl user-id.txt "
        "user-id.txt.lock" },
    { ".cargo/registry", "Cargo registry",
        "Crate downloads and index. Downloaded again on the next cargo build.", "index/*-????????????????",
        "index+ cache src+ CACHEDIR.TAG" },
    // A Maven repository's top folders are the first parts of its groups' names, any name at all, so a
    // folder is the repository's own by the ".pom" files its artifacts keep.
    { ".m2/repository", "Maven repository", "Downloaded artifacts. Downloaded again on the next build.",
        "org/apache/maven org/codehaus org/jetbrains com/google", "*//*.pom" },
    { "go/pkg/mod/cache", "Go module cache", "Module downloads. Downloaded again on the next go build.",
        "download vcs", "download vcs lock" },
} };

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
    const auto found = std::find_if(
        kCaches.cbegin(), kCaches.cend(), [&id](const Row& row) { return id == QString::fromUtf8(row.id); });
    return found == kCaches.cend() ? nullptr : &*found;
}

// The canonical folder the cache's data lies in, when the cache is a link or lies under a linked folder of
// the home; none when the folder is where its path says.
std::optional<QString> linkedTarget(const QString& url, const QString& home, const QString& realHome)
{
    const QFileInfo info(url);
    const QString real = info.canonicalFilePath();
    if (info.isSymLink()) return real;
    if (realHome.isEmpty() || !url.startsWith(home + QLatin1Char('/'))) return std::nullopt;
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

} // namespace

QList<GlobalCacheEntry> entries(
    const QString& home, const QProcessEnvironment& environment, const std::optional<QString>& projectsFolder)
{
    const QString base = QDir::cleanPath(home);
    const XdgFolders xdg = XdgFolders::of(base, environment);
    const QString canonicalHome = QFileInfo(base).canonicalFilePath();
    QList<GlobalCacheEntry> present;
    for (const Row& row : kCaches) {
        const std::optional<QString> url = firstFolder(places(row, base, xdg));
        if (!url) continue;
        const std::optional<QString> target = linkedTarget(*url, base, canonicalHome);
        QString shownPath = GlobalCacheOwnership::shown(*url, base);
        // The target is canonical, so it is shown against the home's canonical path.
        if (target)
            shownPath += QStringLiteral(" \u2192 ")
                + GlobalCacheOwnership::shown(*target, canonicalHome.isEmpty() ? base : canonicalHome);
        GlobalCacheEntry entry { QString::fromUtf8(row.id), QString::fromUtf8(row.name), *url,
            QString::fromUtf8(row.detail), shownPath, FileIdentity::of(*url), target };
        entry.leftAlone = whyLeftAlone(entry, base, projectsFolder);
        present.append(entry);
    }
    return present;
}

std::optional<QString> whyLeftAlone(
    const GlobalCacheEntry& entry, const QString& home, const std::optional<QString>& projectsFolder)
{
    const QString realHome = QFileInfo(home).canonicalFilePath();
    const QString location = QFileInfo(entry.url).canonicalFilePath();
    if (realHome.isEmpty() || location.isEmpty()) return TrashTexts::gone();
    if (!entry.linkTarget) {
        if (location == realHome || !location.startsWith(realHome + u'/'))
            return GlobalCacheOwnership::outsideHome(location);
        return std::nullopt;
    }
    const Row* row = rowOf(entry.id);
    const auto words
        = [](const char* list) { return QString::fromUtf8(list).split(u' ', Qt::SkipEmptyParts); };
    // The folder the caller scans and every other one scanned meanwhile.
    QStringList realProjects;
    for (const QString& projects :
        (projectsFolder ? QStringList { *projectsFolder } : QStringList {}) + ScannedFolders::all())
        if (const QString real = QFileInfo(projects).canonicalFilePath(); !real.isEmpty())
            realProjects << real;
    return GlobalCacheOwnership::whyNotOwn(
        { location, linkThroughRealFolder(entry.url), row ? words(row->layout) : QStringList(),
            row ? words(row->own) : QStringList() },
        realHome, realProjects);
}

} // namespace vellumtide::GlobalCacheCatalog
