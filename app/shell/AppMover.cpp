/*
 * Moves the application bundle in two processes that share one record in the user defaults. The
 * first instance asks, copies the bundle, stores the canonical paths involved and starts a shell
 * that opens the copy once that instance has ended. The copy recognises its role by its
 * command-line options, takes the record and cleans up only where options, record and its own
 * location agree. The record must therefore be stored before the relaunch, and it is removed as
 * soon as it is read.
 */
#include "shell/AppMover.h"

#include "base/InstallLocation.h"
#include "base/ToolPaths.h"
#include "base/UserDefaults.h"
#include "git/CanonicalURL.h"
#include "platform/AlertPresenter.h"
#include "platform/FileOperations.h"
#include "platform/ProcessLauncher.h"
#include "platform/SystemAlertPresenter.h"
#include "platform/SystemFileOperations.h"
#include "platform/SystemProcessLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace mossgate::AppMover {

using vellumtide::InstallLocation;
using vellumtide::ToolPaths::Tool;

namespace {

// Holds true once the box in the offer was ticked; offerMove then returns before it looks at the
// bundle's location.
const QString suppressedKey = QStringLiteral("moveToApplicationsSuppressed");
// What the instance that offered the move arranged for the copy it relaunches, so that the copy
// cleans up only after that move and never after paths merely named on its command line.
const QString pendingMoveKey = QStringLiteral("pendingMoveToApplications");

// This option or the moved-from one makes a launch a cleanup launch; the installer option alone
// does not, it only adds a file to the volume's cleanup.
const QString installedFromVolumeOption = QStringLiteral("--installed-from-volume");
const QString installerOption = QStringLiteral("--installer");
const QString movedFromOption = QStringLiteral("--moved-from");

// With bash -c, the first argument after the script becomes $0, here the process id to wait for;
// $1 is the bundle and the rest go to the application. Signal 0 only tests whether the process
// still exists, every 0.2 seconds. The quotes keep paths with spaces whole.
const QString relaunchScript = QStringLiteral(
    R"(while /bin/kill -0 "$0" 2>/dev/null; do /bin/sleep 0.2; done; /usr/bin/open -n "$1" --args "${@:2}")");

// An empty field means that nothing was arranged there. A move from Downloads fills destination
// and movedFrom; one from a disk image fills destination and volume, and installer when the image
// file was found.
struct PendingMove {
    QString destination;
    QString movedFrom;
    QString volume;
    QString installer;
};

// Empty stays empty: nothing was arranged there.
QString canonical(const QString& path)
{
    return path.isEmpty() ? QString() : vellumtide::canonicalURL(QDir::cleanPath(path));
}

// Paths are made canonical here because isArranged converts only the path it is given and compares
// it with the stored text as it stands.
void storePendingMove(const PendingMove& move)
{
    vellumtide::UserDefaults::standard()->setValue(pendingMoveKey,
        QVariantMap { { QStringLiteral("destination"), canonical(move.destination) },
            { QStringLiteral("movedFrom"), canonical(move.movedFrom) },
            { QStringLiteral("volume"), canonical(move.volume) },
            { QStringLiteral("installer"), canonical(move.installer) } });
}

void forgetPendingMove()
{
    vellumtide::UserDefaults::standard()->remove(pendingMoveKey);
}

// Reads the arrangement and forgets it, so that it serves one relaunch only.
std::optional<PendingMove> takePendingMove()
{
    const auto defaults = vellumtide::UserDefaults::standard();
    const QVariantMap stored = defaults->value(pendingMoveKey).toMap();
    // Removed before the content is examined, so even a launch that matches nothing uses the
    // record up.
    defaults->remove(pendingMoveKey);
    if (stored.isEmpty()) return std::nullopt;
    return PendingMove { stored.value(QStringLiteral("destination")).toString(),
        stored.value(QStringLiteral("movedFrom")).toString(),
        stored.value(QStringLiteral("volume")).toString(),
        stored.value(QStringLiteral("installer")).toString() };
}

// The arranged path, compared canonically; an empty arrangement matches nothing.
bool isArranged(const QString& path, const QString& arranged)
{
    // Without the check for empty, an empty path would equal an empty field and pass as arranged.
    return !arranged.isEmpty() && canonical(path) == arranged;
}

bool isDownloads(const InstallLocation& location)
{
    return std::holds_alternative<InstallLocation::Downloads>(location.value);
}

// The order of the buttons matters: offerMove takes index 0 as consent and any other index as a
// refusal.
Alert offerAlert(const InstallLocation& location)
{
    const QString informative = isDownloads(location)
        ? QStringLiteral(
            "Mossgate Dadov is running from your Downloads folder. In Applications it can keep itself "
            "up to date.")
        : QStringLiteral(
            "Mossgate Dadov is running from the installer. In Applications it stays available after "
            "the installer is closed and can keep itself up to date.");
    return { QStringLiteral("Move to Applications?"), informative,
        { QStringLiteral("Move to Applications"), QStringLiteral("Not Now") },
        QStringLiteral("Do not ask again") };
}

void showMoveFailure(const QString& description, AlertPresenter& alerts)
{
    alerts.run({ QStringLiteral("Could not move Mossgate Dadov"),
        description
            + QStringLiteral(
                "\n\nYou can drag Mossgate Dadov to Applications in the installer window instead."),
        {}, std::nullopt });
}

// The arguments that tell the relaunched copy what to clean up, and the matching arrangement.
QStringList relaunchArguments(
    const InstallLocation& location, const QString& bundle, ProcessLauncher& processes, PendingMove& move)
{
    const auto* diskImage = std::get_if<InstallLocation::DiskImage>(&location.value);
    // offerMove lets only Downloads and disk images through, so a location that is not a disk
    // image is Downloads here.
    if (diskImage == nullptr) {
        move.movedFrom = bundle;
        return { movedFromOption, bundle };
    }
    // The same cleaned path goes into the record and the arguments, so that the copy finds them
    // equal.
    move.volume = QDir::cleanPath(diskImage->volume);
    QStringList arguments { installedFromVolumeOption, move.volume };
    // The image file is optional: when it can't be found, the copy still ejects the volume but
    // asks nothing about the installer.
    if (const std::optional<QString> image = diskImagePath(diskImage->volume, processes)) {
        move.installer = *image;
        arguments += { installerOption, *image };
    }
    return arguments;
}

bool isInsideOrSame(const QString& path, const QString& folder)
{
    // The added slash keeps siblings apart: "/a/Tool.app2" starts with "/a/Tool.app" but does not
    // lie inside it.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

void trashMovedFrom(
    const QString& movedFrom, const PendingMove& move, const QString& runningBundle, Environment& environment)
{
    // The path must be the recorded one, and the running copy must not be that bundle or lie
    // inside it, or it would put itself in the Trash.
    if (!isArranged(movedFrom, move.movedFrom)
        || isInsideOrSame(canonical(runningBundle), canonical(movedFrom)))
        return;
    // The location is worked out afresh from the path, so a recorded bundle that doesn't count as
    // being in Downloads stays where it is.
    if (!isDownloads(InstallLocation::current(movedFrom, environment.home))) return;
    environment.files.trashItem(movedFrom);
}

void ejectVolume(
    const QString& volume, const QStringList& arguments, const PendingMove& move, Environment& environment)
{
    if (!isArranged(volume, move.volume)) return;
    std::optional<QString> installer = argumentValue(installerOption, arguments);
    // An installer that differs from the record loses only its question; the volume is still
    // ejected.
    if (installer && !isArranged(*installer, move.installer)) installer.reset();
    // The installer is captured by value because the callback can outlast this call, while the
    // environment is captured by reference and has to stay alive until then.
    environment.files.unmountVolume(volume, [installer, &environment] {
        if (installer) offerToTrashInstaller(*installer, environment);
    });
}

} // namespace

void run(const QStringList& arguments)
{
    // Static, so that the environment and the services it refers to are still there when an
    // unmount reports back after this function has returned.
    static SystemFileOperations files;
    static SystemProcessLauncher processes;
    static SystemAlertPresenter alerts;
    static Environment environment { files, processes, alerts, originalBundleURL(), QDir::homePath(),
        QCoreApplication::applicationPid(), [] { QCoreApplication::quit(); } };
    run(arguments, environment);
}

void run(const QStringList& arguments, Environment& environment)
{
    // The presence of an option decides, not its value: a cleanup launch never goes on to offer a
    // move, even when its cleanup finds nothing to do.
    if (arguments.contains(installedFromVolumeOption) || arguments.contains(movedFromOption))
        finishMove(arguments, environment);
    else
        offerMove(arguments, environment);
}

void offerMove(const QStringList& arguments, Environment& environment)
{
    if (vellumtide::UserDefaults::standard()->value(suppressedKey).toBool() || !environment.bundlePath)
        return;
    const QString bundle = *environment.bundlePath;
    const InstallLocation location = InstallLocation::current(bundle, environment.home);
    if (!isDownloads(location) && !std::holds_alternative<InstallLocation::DiskImage>(location.value)) return;

    const AlertResponse response = environment.alerts.run(offerAlert(location));
    // Stored before the button is looked at, so the tick counts with "Not Now" as well.
    if (response.suppressed) vellumtide::UserDefaults::standard()->setValue(suppressedKey, true);
    if (response.button != 0) return;

    const QString folder = argumentValue(QStringLiteral("--move-destination"), arguments)
                               .value_or(QStringLiteral("/Applications"));
    // cleanPath drops a trailing slash, after which fileName would be empty:
    // "/Users/me/Downloads/Tool.app/" gives "Tool.app" and so "/Applications/Tool.app".
    const QString destination = QDir(folder).filePath(QFileInfo(QDir::cleanPath(bundle)).fileName());
    if (const std::optional<QString> error
        = copyToApplications(bundle, destination, environment.files, environment.processes)) {
        // Nothing has been recorded yet, so this instance simply carries on from where it is.
        showMoveFailure(*error, environment.alerts);
        return;
    }
    PendingMove move { destination, {}, {}, {} };
    const QStringList relaunchWith = relaunchArguments(location, bundle, environment.processes, move);
    // Comes after relaunchArguments, which fills in the move, and before relaunch, which asks this
    // process to quit and so lets the copy start and read the record.
    storePendingMove(move);
    // When the shell did not start, no copy will come to take the record, and it must not be left
    // for a later launch.
    if (!relaunch(destination, relaunchWith, environment)) forgetPendingMove();
}

void finishMove(const QStringList& arguments, Environment& environment)
{
    // Taken before the options are read, so that each cleanup launch clears the record whatever
    // follows.
    const std::optional<PendingMove> move = takePendingMove();
    const bool isArrangedCopy
        = move && environment.bundlePath && isArranged(*environment.bundlePath, move->destination);
    // A moved-from path takes precedence: with it present, the volume option is ignored even when
    // the old bundle is left alone.
    if (const std::optional<QString> movedFrom = argumentValue(movedFromOption, arguments)) {
        if (isArrangedCopy) trashMovedFrom(*movedFrom, *move, *environment.bundlePath, environment);
        return;
    }
    if (const std::optional<QString> volume = argumentValue(installedFromVolumeOption, arguments);
        volume && isArrangedCopy)
        ejectVolume(*volume, arguments, *move, environment);
}

std::optional<QString> originalBundleURL()
{
    const QDir executableFolder(QCoreApplication::applicationDirPath());
    if (!executableFolder.path().endsWith(QLatin1String(".app/Contents/MacOS"))) return std::nullopt;
    // Two levels up from the executable's folder: "/Applications/Tool.app/Contents/MacOS" gives
    // "/Applications/Tool.app".
    return QDir::cleanPath(executableFolder.filePath(QStringLiteral("../..")));
}

std::optional<QString> diskImagePath(const QString& volume, ProcessLauncher& processes)
{
    const std::optional<QByteArray> info = processes.run(
        vellumtide::ToolPaths::path(Tool::hdiutil), { QStringLiteral("info"), QStringLiteral("-plist") });
    if (!info) return std::nullopt;
    return InstallLocation::diskImageURL(volume, *info);
}

std::optional<QString> copyToApplications(
    const QString& bundle, const QString& destination, FileOperations& files, ProcessLauncher& processes)
{
    // Replacing the bundle by itself would trash it before copying nothing.
    if (isInsideOrSame(canonical(destination), canonical(bundle)))
        return QStringLiteral("Mossgate Dadov can’t be copied onto itself.");
    if (files.exists(destination)) {
        // What stands at the destination has to be in the Trash before the copy starts; if that
        // fails, the copy is not attempted and the destination keeps its content.
        if (std::optional<QString> error = files.trashItem(destination)) return error;
    }
    if (std::optional<QString> error = files.copyItem(bundle, destination)) return error;
    // The result is ignored: a copy whose quarantine attribute could not be removed still counts
    // as a success.
    processes.run(vellumtide::ToolPaths::path(Tool::xattr),
        { QStringLiteral("-dr"), QStringLiteral("com.apple.quarantine"), destination });
    return std::nullopt;
}

bool relaunch(const QString& bundle, const QStringList& arguments, Environment& environment)
{
    const QStringList shellArguments
        = QStringList { QStringLiteral("-c"), relaunchScript, QString::number(environment.processId), bundle }
        + arguments;
    if (!environment.processes.startDetached(vellumtide::ToolPaths::path(Tool::bash), shellArguments))
        return false;
    // Only after the shell has started, since otherwise the application would close with nothing
    // waiting to open the copy.
    environment.quit();
    return true;
}

void offerToTrashInstaller(const QString& installer, Environment& environment)
{
    // The file may have been moved or deleted by the time the volume is gone; then there is
    // nothing to ask.
    if (!environment.files.exists(installer)) return;
    const AlertResponse response
        = environment.alerts.run({ QStringLiteral("Move the installer to the Trash?"),
            QStringLiteral("Mossgate Dadov is now in Applications, so ") + QFileInfo(installer).fileName()
                + QStringLiteral(" is no longer needed."),
            { QStringLiteral("Move to Trash"), QStringLiteral("Keep") }, std::nullopt, 0 });
    if (response.button == 0) environment.files.trashItem(installer);
}

} // namespace mossgate::AppMover
