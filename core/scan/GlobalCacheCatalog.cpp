#include "scan/GlobalCacheCatalog.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace vellumtide::GlobalCacheCatalog {

namespace {

struct Row {
    const char* id;
    const char* name;
    const char* detail;
};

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
        "Downloaded bottles and sources. Homebrew downloads again what it needs." },
    { "Library/Caches/CocoaPods", "CocoaPods cache",
        "Downloaded pod archives. Downloaded again on the next pod install." },
    { "Library/Caches/Yarn", "Yarn cache", "Package cache. Downloaded again on the next install." },
    { "Library/Caches/pip", "pip cache", "Downloaded wheels. Downloaded again on the next install." },
    { "Library/pnpm/store", "pnpm store",
        "Content addressed package store. Downloaded again as projects need packages." },
    { ".npm/_cacache", "npm cache", "Package cache. Downloaded again on the next install." },
    { ".gradle/caches", "Gradle caches",
        "Dependency and build caches. Downloaded again and rebuilt on the next build." },
    { ".cargo/registry", "Cargo registry",
        "Crate downloads and index. Downloaded again on the next cargo build." },
    { ".m2/repository", "Maven repository", "Downloaded artifacts. Downloaded again on the next build." },
    { "go/pkg/mod/cache", "Go module cache", "Module downloads. Downloaded again on the next go build." },
} };

} // namespace

QList<GlobalCacheEntry> entries(const QString& home)
{
    const QString base = QDir::cleanPath(home);
    QList<GlobalCacheEntry> present;
    for (const Row& row : kCaches) {
        const QString id = QString::fromUtf8(row.id);
        const QString url = base + QLatin1Char('/') + id;
        if (QFileInfo(url).isDir())
            present.append({ id, QString::fromUtf8(row.name), url, QString::fromUtf8(row.detail) });
    }
    return present;
}

} // namespace vellumtide::GlobalCacheCatalog
