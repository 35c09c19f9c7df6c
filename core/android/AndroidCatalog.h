#pragma once

#include "android/AndroidAVD.h"
#include "android/AndroidComponent.h"
#include "android/AndroidInventory.h"
#include "scan/HomeMap.h"
#include "trash/TrashOutcome.h"
#include "trash/TrashService.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stop_token>

namespace vellumtide {

// The Android SDK and its emulators (AVDs): where they are, what is installed, which emulator runs,
// and the removal of unused items to the Trash. Reads what Android's own tools write and never writes
// there, except to move a removed item away. Every operation is synchronous and blocks on the file
// system (and, for the running check, on every process's open files): call it from a worker thread.
namespace AndroidCatalog {

// Environment variables by name, as the process has them.
using Environment = QHash<QString, QString>;

struct Locations {
    QString sdkRoot;
    QString avdHome;
    bool operator==(const Locations&) const = default;
};

// The bound of the running check (FileUsers), in seconds, and what stops it.
struct ProcessCheck {
    double timeout = 10;
    std::stop_token stop;
};

// The file-system steps of a removal, replaceable so tests can refuse them.
struct RemovalSteps {
    // Moves `items` to the Trash unless they lie outside `within` (TrashService::trash).
    std::function<TrashOutcome(const QList<TrashService::Item>& items, const QString& within)> trash;

    static RemovalSteps standard();
};

// Whether sizes are measured: a re-read that only checks a removal leaves them at 0.
enum class Measure { sizes, nothing };

// The process's environment.
Environment processEnvironment();

// The SDK root: $ANDROID_HOME, else $ANDROID_SDK_ROOT (empty values count as unset), else
// ~/Library/Android/sdk, or ~/Android/Sdk (Android Studio's own on Linux) when only that one is a real
// folder. The AVD home: $ANDROID_AVD_HOME, else ~/.android/avd. Nothing is resolved or required to
// exist; the overview's footprint finds the two folders here too.
Locations locations(const QString& home, const Environment& environment);

// True when the item itself (a final link not followed) is a directory (`directory`) or a regular file.
bool isRealItem(const QString& path, bool directory);

// Passes when `item`, links resolved and standardised, lies strictly inside `root` treated the same way,
// and `item` itself is a real item of the asked kind. Throws invalidLocation with `item`'s path
// otherwise, also when either side does not resolve.
void validate(const QString& item, const QString& root, bool directory);

// The folder's entries not starting with ".", sorted by name; empty unless `folder` is a real folder.
QStringList children(const QString& folder);
// The children that are real folders, in the same order.
QStringList subdirectories(const QString& folder);

// The key-value pairs of a properties file: any newline ends a line, lines and both sides of the first
// "=" are trimmed, "#", "!" and ";" start comments, empty keys or values are dropped, the last of a
// repeated key wins. Empty for a missing, linked or non-UTF-8 file.
QHash<QString, QString> readProperties(const QString& file);

// Why the SDK at `sdkRoot` is neither read nor removed from, in words: it is, holds or lies in the home
// folder, a user folder or the projects folder, so it can't be trusted to hold only the SDK ("The Android
// SDK folder ~/Documents is left alone: it is your Documents folder."). None for any other folder.
std::optional<QString> sdkRefusal(const QString& sdkRoot, const QString& home);
// The same for the emulators' folder at `avdHome`: its AVDs are neither listed nor removed, though an SDK
// image they boot still counts as in use ("The Android emulators folder ~/Code is left alone: it is your
// projects folder.").
std::optional<QString> avdHomeRefusal(const QString& avdHome, const QString& home);
// Whether `folder` is an SDK: it holds what the SDK manager itself installs first (platform-tools,
// cmdline-tools, build-tools, the old tools, or the accepted licences), and it is not the emulator's own
// folder (~/.android, which holds adb's key), often named as the SDK by mistake. A folder that only
// holds a "platforms" or "system-images" folder may be anything of the user's.
bool holdsSdkFolders(const QString& folder);

// The SDK's package folders in discovery order: system images, platforms, build tools, NDKs, sources,
// CMake versions, the emulator and the platform tools; a package folder is one that holds its
// "source.properties" or "package.xml". System images list the `avds` that boot them. A package names
// what at its top is none of a package's kinds of files (`othersFiles`).
QList<AndroidComponent> components(const QString& sdkRoot, const QList<AndroidAVD>& avds,
    Measure measure = Measure::sizes, std::stop_token stop = {});

// The AVDs of the AVD home sorted by name, each with isRunning false and the removability the files
// allow: a registration file and a data folder right in the AVD home, neither a link. A data folder right in
// the AVD home is measured, and so is a ".avd" folder a registration leads to outside it (`isOutside`),
// which is never removed: its size is what the disk holds, not what a removal frees.
QList<AndroidAVD> avds(const QString& home, const Environment& environment, Measure measure = Measure::sizes,
    std::stop_token stop = {});

// The names of the emulator processes (by command name: emulator, emulator-*, qemu, qemu-*) that hold
// use files of the AVD folder (open, mapped, or a working folder in it), sorted; empty when none does.
// Strict: throws processCheckFailed whenever the answer can't be trusted (a missing or linked folder (one
// that is missing is named as the check could not read it), one below it that can't be read, a process that
// can't be read, a file system that does not answer within the check's bound). Files are compared by identity
// (FileUsers), so an overlay's files count too.
QStringList isRunning(const QString& avdFolder, const ProcessCheck& check = {});

// Everything at once: the AVDs with their running state (each folder checked on its own, all within the
// check's bound; where it can't be told, `runningCheckDoubt` says why), an AVD that is
// running, can't be checked, names a data folder that is not there (`isDataFolderMissing`, not checked) or
// shares its data folder with another one not removable, then the
// components, none with the SDK's refusal where it has one, and no AVD with the AVD home's. Never fails.
AndroidInventory inventory(const QString& home, const Environment& environment,
    const ProcessCheck& check = {}, std::stop_token stop = {});

// The folders the inventory answers for, as the home's map places them: the SDK root and the AVD home,
// each a tool's store, where the inventory read it (no refusal) and it is there.
QList<HomeMap::Place> places(const AndroidInventory& inventory, const Locations& locations);

// Moves a component's folder to the Trash after proving again, on a fresh listing, that it is not
// required, lies inside the SDK root, which has no refusal, and no AVD boots it; then the system image's
// own folders (its tag's and its API level's) that it leaves empty. Throws AndroidCatalogError.
TrashOutcome remove(const AndroidComponent& component, const QString& home, const Environment& environment,
    const RemovalSteps& steps = RemovalSteps::standard());

// Moves an AVD's data folder and registration file to the Trash, after proving again that it
// is registered once and lies right in the AVD home, which has no refusal; an emulator running it (any
// program using its files) keeps it at the Trash's door. Throws AndroidCatalogError.
TrashOutcome removeAVD(const AndroidAVD& avd, const QString& home, const Environment& environment,
    const RemovalSteps& steps = RemovalSteps::standard());

// Moves an AVD to the Trash: its `folder`, then `others` (each right inside `root`, as the folder is, and
// each as found at the caller's first check), each its own entry that the Trash puts back at its own place. A
// folder the Trash refuses moves nothing and throws trashFailed; an item of `others` it refuses after the
// folder went stays where it is, and the error names it and says that the folder is in the Trash.
TrashOutcome moveToTrash(const TrashService::Item& folder, const QList<TrashService::Item>& others,
    const QString& root, const RemovalSteps& steps = RemovalSteps::standard());

// Throws trashFailed with the failures' messages, one per line, when there are any.
const TrashOutcome& checkOutcome(const TrashOutcome& outcome);

} // namespace AndroidCatalog

} // namespace vellumtide
