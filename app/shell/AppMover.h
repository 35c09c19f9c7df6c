#pragma once

#include "platform/CommandLine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mossgate {

class AlertPresenter;
class FileOperations;
class ProcessLauncher;

// Offers, once per launch, to move the application into the Applications folder when it runs from
// an installer volume or from the Downloads folder; copies it there and relaunches the copy, which
// then cleans up after the move. Everything runs on the main thread.
namespace AppMover {

// What the move needs of the world around it.
struct Environment {
    FileOperations& files;
    ProcessLauncher& processes;
    AlertPresenter& alerts;
    std::optional<QString> bundlePath; // the running application bundle; none outside a bundle
    QString home; // the account's home folder, whatever --home says
    qint64 processId = 0;
    std::function<void()> quit; // asks the application to terminate
};

// Cleans up after a relaunch when the arguments carry "--installed-from-volume" or "--moved-from",
// else offers the move. Uses the system's environment.
void run(const QStringList& arguments);
void run(const QStringList& arguments, Environment& environment);

// Unless the user suppressed it, asks to move a bundle that runs from an installer volume or from
// Downloads; on consent copies it to "--move-destination" (else /Applications) and relaunches the copy.
void offerMove(const QStringList& arguments, Environment& environment);

// In the relaunched copy: puts the old copy in the Trash, or ejects the installer volume and offers
// to put the installer in the Trash. Acts only on what the old instance recorded before it
// relaunched this very copy; paths merely named on the command line are left alone. The
// environment must outlive the unmount.
void finishMove(const QStringList& arguments, Environment& environment);

using CommandLine::argumentValue;

// The running application bundle: the ".app" folder around the executable; none when the
// executable does not run from inside a bundle.
std::optional<QString> originalBundleURL();

// The disk-image file mounted at the volume, from the disk-image tool's listing; none when the tool
// can't run or no image is mounted there.
std::optional<QString> diskImagePath(const QString& volume, ProcessLauncher& processes);

// Replaces whatever is at `destination` (it goes to the Trash, never deleted) by a copy of the
// bundle, then clears the copy's download quarantine. The error's description when the Trash or
// the copy failed, or when the destination is the bundle itself or lies inside it.
std::optional<QString> copyToApplications(
    const QString& bundle, const QString& destination, FileOperations& files, ProcessLauncher& processes);

// Starts a shell that waits for this process to end and then opens the new bundle with the
// arguments; when the shell started, asks the application to quit. Returns whether it started.
bool relaunch(const QString& bundle, const QStringList& arguments, Environment& environment);

// Asks whether to put the installer file in the Trash, when it still exists.
void offerToTrashInstaller(const QString& installer, Environment& environment);

} // namespace AppMover

} // namespace mossgate
