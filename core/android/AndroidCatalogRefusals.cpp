#include "android/AndroidCatalog.h"

#include "scan/HomeMap.h"

namespace vellumtide::AndroidCatalog {

namespace {

std::optional<QString> androidFolderRefusal(const QString& what, const QString& folder, const QString& home)
{
    if (folder.isEmpty()) return std::nullopt;
    return HomeMap::current(home).storeRefusal(what, folder);
}

} // namespace

std::optional<QString> sdkRefusal(const QString& sdkRoot, const QString& home)
{
    return androidFolderRefusal(QStringLiteral("The Android SDK folder"), sdkRoot, home);
}

std::optional<QString> avdHomeRefusal(const QString& avdHome, const QString& home)
{
    return androidFolderRefusal(QStringLiteral("The Android emulators folder"), avdHome, home);
}

} // namespace vellumtide::AndroidCatalog
