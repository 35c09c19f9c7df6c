/*
 * Moves one SDK component or one AVD to the Trash after checking it against the disk again.
 * `remove` and `removeAVD` take the folder's `TrashService` item first, then check refusals and
 * location, then list everything afresh, unmeasured, and compare; a check that fails throws before
 * anything moves. The move itself goes through the `RemovalSteps` passed in. An AVD takes two
 * moves, its folder and then its .ini file, so it can stop halfway, and the error then says what
 * went and what stayed.
 */
#include "android/AndroidCatalog.h"

#include "android/AndroidCatalogError.h"
#include "android/AndroidPaths.h"
#include "trash/TrashService.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <unistd.h>

namespace vellumtide::AndroidCatalog {

namespace {

// What a package folder is called in the Trash: its place in the SDK, so that "arm64-v8a" reads as
// "system-images android-33 google_apis arm64-v8a".
QString nameInTrash(const QString& url, const QString& sdkRoot)
{
    return QDir(AndroidPaths::standardized(sdkRoot))
        .relativeFilePath(AndroidPaths::standardized(url))
        .replace(u'/', u' ');
}

// A system image's own folders (system-images/<api>/<tag>/<abi>: its tag's, then its API level's) go too
// when it leaves them empty; the SDK's own folders stay, and a folder with anything in it stops the climb.
void removeEmptyParents(const AndroidComponent& component, const QString& sdkRoot)
{
    if (component.kind != AndroidComponentKind::systemImage) return;
    const QString images
        = AndroidPaths::joined(AndroidPaths::standardized(sdkRoot), QStringLiteral("system-images"));
    // The slash in the condition keeps system-images itself out: for
    // android-33/google_apis/arm64-v8a the climb tries google_apis, then android-33, and ends.
    // `rmdir` fails on a folder that is not empty, so no separate check is needed and no content
    // can be lost.
    for (QString folder = AndroidPaths::parentOf(AndroidPaths::standardized(component.url));
         folder.startsWith(images + u'/'); folder = AndroidPaths::parentOf(folder))
        if (::rmdir(QFile::encodeName(folder).constData()) != 0) return;
}

} // namespace

RemovalSteps RemovalSteps::standard()
{
    return { [](const QList<TrashService::Item>& items, const QString& within) {
        return TrashService::trash(items, within);
    } };
}

// Returns the very object passed in, so the result must not be kept when that was a temporary.
const TrashOutcome& checkOutcome(const TrashOutcome& outcome)
{
    if (outcome.failures.isEmpty()) return outcome;
    QStringList messages;
    for (const TrashFailure& failure : outcome.failures)
        messages.append(failure.message);
    throw AndroidCatalogError::trashFailed(messages.join(u'\n'));
}

TrashOutcome moveToTrash(const TrashService::Item& folder, const QList<TrashService::Item>& others,
    const QString& root, const RemovalSteps& steps)
{
    // Every item is checked before the first one moves, and each must sit directly in the root:
    // avd/Pixel.avd passes, avd/old/Pixel.avd does not.
    for (const TrashService::Item& item : QList<TrashService::Item> { folder } + others)
        if (AndroidPaths::parentOf(item.url) != AndroidPaths::standardized(root))
            throw AndroidCatalogError::invalidLocation(item.url);
    // The folder first: whatever stops it (a change since the listing, a mount inside) leaves the
    // registration in place, so nothing is half gone.
    checkOutcome(steps.trash({ folder }, root));
    // The folder is already in the Trash at this point, so a failure here can't be reported as if
    // nothing had happened; the message lists each item that stays and where the folder went.
    const TrashOutcome outcome = steps.trash(others, root);
    if (!outcome.failures.isEmpty()) {
        QStringList lines;
        for (const TrashFailure& failure : outcome.failures)
            lines.append(QStringLiteral("%1 stays: %2").arg(failure.url, failure.message));
        lines.append(QStringLiteral("%1 is in the Trash").arg(folder.url));
        throw AndroidCatalogError::trashFailed(lines.join(u'\n'));
    }
    return { QStringList { folder.url } + outcome.trashed, {} };
}

TrashOutcome remove(const AndroidComponent& component, const QString& home, const Environment& environment,
    const RemovalSteps& steps)
{
    TrashService::Item item = TrashService::itemAt(component.url); // only the folder checked here goes
    if (component.isRequired()) throw AndroidCatalogError::requiredComponent(component.displayName);
    // Worked out again from the environment, so the component's path is held against the current
    // SDK and not the one it was listed from.
    const QString sdkRoot = locations(home, environment).sdkRoot;
    if (const std::optional<QString> refusal = sdkRefusal(sdkRoot, home))
        throw AndroidCatalogError::refusedFolder(*refusal);
    validate(component.url, sdkRoot, true);
    // The AVDs are read again too, so one that began to use the image after the listing still
    // blocks its removal. Sizes play no part in the checks and are not measured.
    const QList<AndroidComponent> fresh
        = components(sdkRoot, avds(home, environment, Measure::nothing), Measure::nothing);
    // The kind must match as well as the path. From here on the checks ask the fresh record, not
    // the one passed in, which may be out of date.
    const auto found
        = std::find_if(fresh.cbegin(), fresh.cend(), [&component](const AndroidComponent& candidate) {
              return candidate.url == component.url && candidate.kind == component.kind;
          });
    if (found == fresh.cend()) throw AndroidCatalogError::missingItem(component.url);
    if (found->isInUse()) throw AndroidCatalogError::imageInUse(found->avdNames);
    if (!found->othersFiles.isEmpty())
        throw AndroidCatalogError::refusedFolder(
            QStringLiteral("%1 is left alone: %2 in its folder is not the package's.")
                .arg(found->displayName, AndroidPaths::lastComponent(found->othersFiles.first())));
    item.nameInTrash = nameInTrash(component.url, sdkRoot);
    const TrashOutcome outcome = steps.trash({ item }, sdkRoot);
    // Throws on a failure, so the parent folders are tidied only once the image has gone.
    checkOutcome(outcome);
    removeEmptyParents(component, sdkRoot);
    return outcome;
}

TrashOutcome removeAVD(
    const AndroidAVD& avd, const QString& home, const Environment& environment, const RemovalSteps& steps)
{
    const TrashService::Item avdFolder = TrashService::itemAt(avd.url); // only the folder checked here goes
    if (avd.isRunning) throw AndroidCatalogError::runningAVD(avd.name);
    const QString avdHome = locations(home, environment).avdHome;
    if (const std::optional<QString> refusal = avdHomeRefusal(avdHome, home))
        throw AndroidCatalogError::refusedFolder(*refusal);
    validate(avd.url, avdHome, true);
    // Without its .ini file an AVD has no registration to remove along with the folder.
    if (!avd.iniURL) throw AndroidCatalogError::missingItem(avd.name + QStringLiteral(".ini"));
    const TrashService::Item registration = TrashService::itemAt(*avd.iniURL); // and only this file
    validate(*avd.iniURL, avdHome, false);
    const QList<AndroidAVD> fresh = avds(home, environment, Measure::nothing);
    const auto found = std::find_if(fresh.cbegin(), fresh.cend(),
        [&avd](const AndroidAVD& candidate) { return candidate.name == avd.name; });
    if (found == fresh.cend()) throw AndroidCatalogError::missingItem(avd.name);
    // The name alone is not enough: if it now belongs to another folder or another .ini file, the
    // AVD the user chose counts as gone.
    if (AndroidPaths::standardized(found->url) != AndroidPaths::standardized(avd.url) || !found->iniURL
        || AndroidPaths::standardized(*found->iniURL) != AndroidPaths::standardized(*avd.iniURL))
        throw AndroidCatalogError::missingItem(avd.name);
    const QString folder = AndroidPaths::resolvedOrStandardized(avd.url);
    // The AVD itself accounts for one. A count of two means another registration leads to the same
    // data, which would lose its folder.
    const auto sharing = std::count_if(fresh.cbegin(), fresh.cend(), [&folder](const AndroidAVD& candidate) {
        return AndroidPaths::resolvedOrStandardized(candidate.url) == folder;
    });
    if (sharing != 1) throw AndroidCatalogError::invalidLocation(avd.url);
    const QString standardHome = AndroidPaths::standardized(avdHome);
    // Tighter than the containment checks above: the folder must end in ".avd", and it and its
    // .ini file must be direct children of the AVD home.
    if (!AndroidPaths::standardized(avd.url).endsWith(QStringLiteral(".avd"))
        || AndroidPaths::parentOf(avd.url) != standardHome
        || AndroidPaths::parentOf(*avd.iniURL) != standardHome)
        throw AndroidCatalogError::invalidLocation(avd.url);
    return moveToTrash(avdFolder, { registration }, avdHome, steps);
}

} // namespace vellumtide::AndroidCatalog
