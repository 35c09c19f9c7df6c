/*
 * Decides whether the SDK folder and the AVD home may be touched and puts the reason into words;
 * an empty optional means no objection. The `HomeMap` is asked about the location first, and an
 * SDK folder must then also look like one. `places` relies on the refusals already stored in an
 * inventory, so it needs one that has been filled in.
 */
#include "android/AndroidCatalog.h"

#include "scan/HomeMap.h"

#include <QDir>
#include <QFileInfo>

namespace vellumtide::AndroidCatalog {

namespace {

std::optional<QString> androidFolderRefusal(const QString& what, const QString& folder, const HomeMap& map)
{
    // No folder, nothing to refuse.
    if (folder.isEmpty()) return std::nullopt;
    return map.storeRefusal(what, folder);
}

} // namespace

std::optional<QString> sdkRefusal(const QString& sdkRoot, const QString& home)
{
    const QString what = QStringLiteral("The Android SDK folder");
    // One map for both questions: building it reads the user's folders and the mount table.
    const HomeMap map = HomeMap::current(home);
    if (std::optional<QString> refusal = androidFolderRefusal(what, sdkRoot, map)) return refusal;
    // A folder that is there but is no SDK (the emulator's ~/.android named as one) holds no package.
    if (sdkRoot.isEmpty() || !QFileInfo(sdkRoot).isDir()) return std::nullopt;
    // Both paths are cleaned, so a trailing slash or a doubled one does not hide the match.
    const bool emulatorsFolder
        = QDir::cleanPath(sdkRoot) == QDir::cleanPath(home + QStringLiteral("/.android"));
    // The emulator's own folder is refused even when it holds folders an SDK would have.
    if (!emulatorsFolder && holdsSdkFolders(sdkRoot)) return std::nullopt;
    const QString shown = map.shown(QDir::cleanPath(sdkRoot));
    // The refusal is settled by now; an "avd" or "adbkey" entry only chooses which reason is
    // shown.
    if (emulatorsFolder || QFileInfo::exists(sdkRoot + QStringLiteral("/avd"))
        || QFileInfo::exists(sdkRoot + QStringLiteral("/adbkey")))
        return QStringLiteral("%1 %2 is left alone: it is the emulator's folder, not an SDK.")
            .arg(what, shown);
    return QStringLiteral("%1 %2 is left alone: it is not an SDK, it holds none of platform-tools, "
                          "cmdline-tools, build-tools or licenses.")
        .arg(what, shown);
}

std::optional<QString> avdHomeRefusal(const QString& avdHome, const QString& home)
{
    return androidFolderRefusal(
        QStringLiteral("The Android emulators folder"), avdHome, HomeMap::current(home));
}

QList<HomeMap::Place> places(const AndroidInventory& inventory, const Locations& locations)
{
    QList<HomeMap::Place> places;
    // `inventory` stores "no refusal" as an empty string, hence the test for emptiness.
    if (inventory.sdkRefusal.isEmpty() && QFileInfo(locations.sdkRoot).isDir())
        places.append({ HomeMap::Kind::toolStore, locations.sdkRoot, QStringLiteral("the Android SDK") });
    if (inventory.avdHomeRefusal.isEmpty() && QFileInfo(locations.avdHome).isDir())
        places.append(
            { HomeMap::Kind::toolStore, locations.avdHome, QStringLiteral("the Android emulators' folder") });
    return places;
}

} // namespace vellumtide::AndroidCatalog
