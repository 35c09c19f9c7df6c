#include "scan/GlobalCacheCatalog.h"

#include "base/XdgFolders.h"

#include <QDir>
#include <QFileInfo>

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
        "Build products and indexes. Xcode regenerates them on the next build." },
    { "Library/Developer/Xcode/iOS DeviceSupport", "iOS device support",
        "Debug symbols copied from connected iPhones. Recreated when a device reconnects." },
    { "Library/Developer/Xcode/watchOS DeviceSupport", "watchOS device support",
        "Debug symbols copied from paired watches. Recreated when the watch reconnects." },
    { "Library/Developer/CoreSimulator/Caches", "Simulator caches",
        "Simulator runtime caches. Regenerated on demand." },
    { "Library/Caches/Homebrew", "Homebrew downloads",
        "Downloaded bottles and sources. Homebrew downloads again what it needs.", Base::cacheHome,
        "Homebrew" },
    { "Library/Caches/CocoaPods", "CocoaPods cache",
        "Downloaded pod archives. Downloaded again on the next pod install." },
    { "Library/Caches/Yarn", "Yarn cache", "Package cache. Downloaded again on the next install.",
        Base::cacheHome, "yarn" },
    { "Library/Caches/pip", "pip cache", "Downloaded wheels. Downloaded again on the next install.",
        Base::cacheHome, "pip" },
    { "Library/pnpm/store", "pnpm store",
        "Content addressed package store. Downloaded again as projects need packages.", Base::dataHome,
        "pnpm/store" },
    { ".npm/_cacache", "npm cache", "Package cache. Downloaded again on the next install." },
    { ".gradle/caches", "Gradle caches",
        "Dependency and build caches. Downloaded again and rebuilt on the next build." },
    { ".cargo/registry", "Cargo registry",
        "Crate downloads and index. Downloaded again on the next cargo build." },
    { ".m2/repository", "Maven repository", "Downloaded artifacts. Downloaded again on the next build." },
    { "go/pkg/mod/cache", "Go module cache", "Module downloads. Downloaded again on the next go build." },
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

QString shown(const QString& path, const QString& home)
{
    const QString prefix = home.endsWith(QLatin1Char('/')) ? home : home + QLatin1Char('/');
    return path.startsWith(prefix) ? QStringLiteral("~/") + path.mid(prefix.size()) : path;
}

} // namespace

QList<GlobalCacheEntry> entries(const QString& home, const QProcessEnvironment& environment)
{
    const QString base = QDir::cleanPath(home);
    const XdgFolders xdg = XdgFolders::of(base, environment);
    QList<GlobalCacheEntry> present;
    for (const Row& row : kCaches) {
        const std::optional<QString> url = firstFolder(places(row, base, xdg));
        if (!url) continue;
        const QFileInfo info(*url);
        std::optional<QString> target;
        QString shownPath = shown(*url, base);
        if (info.isSymLink()) {
            target = info.canonicalFilePath();
            // The target is canonical, so it is shown against the home's canonical path.
            const QString canonicalHome = QFileInfo(base).canonicalFilePath();
            shownPath += QStringLiteral(" \u2192 ")
                + shown(*target, canonicalHome.isEmpty() ? base : canonicalHome);
        }
        present.append({ QString::fromUtf8(row.id), QString::fromUtf8(row.name), *url,
            QString::fromUtf8(row.detail), shownPath, FileIdentity::of(*url), target });
    }
    return present;
}

} // namespace vellumtide::GlobalCacheCatalog
