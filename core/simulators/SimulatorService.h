#pragma once

#include "simulators/SimPlatform.h"
#include "simulators/SimulatorDevice.h"
#include "simulators/SimulatorRuntime.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace vellumtide {

// Xcode's simulator tools: the installed runtimes, the devices, the simulator SDKs of the selected Xcode,
// and deleting, shutting down and erasing. Every operation runs xcrun (from ToolPaths) with simctl or
// xcodebuild arguments, blocking the calling thread; call it from a worker. Operations that may fail
// throw SimulatorServiceError (the tool failed, xcrun is missing, an identifier was refused, or a listing
// was not JSON), ProcessRunnerError (the child could not start or outlived its time limit) or
// CancellationError (`stop` was requested while the child ran).
//
// Identifiers handed to simctl must be UUIDs: simctl reads words such as "all" or "booted", and
// anything starting with '-', as something else than one simulator, so such text is refused and no
// process starts.
namespace SimulatorService {

// Whether xcrun exists; without it every operation fails with xcrunMissingMessage() and runs nothing.
bool hasXcrun();
// What a failed load shows where xcrun does not exist (every platform but the one Xcode runs on).
QString xcrunMissingMessage();

// The installed runtimes, by platform and then newest version first.
QList<SimulatorRuntime> runtimes(std::stop_token stop = {}, double timeout = 60);
// Every device, grouped by runtime identifier in the tool's order; one with a refusal (`deviceRefusal`) is
// left alone with its words and counts no bytes.
QList<SimulatorDevice> devices(std::stop_token stop = {}, double timeout = 60);
// Why erasing or deleting the device would wipe more than its own: the folder of its data path is not
// named after it, or is, holds or lies in the home folder, a user folder or the projects folder ("iPhone
// 15's folder ~/Code/<udid> is left alone: it lies in your projects folder."). None when the tool names
// no data path. `home` is this process's home folder unless given.
std::optional<QString> deviceRefusal(const SimulatorDevice& device, const QString& home = {});
// The highest simulator SDK version of each platform; empty on any failure, never throws.
QMap<SimPlatform, QString> sdkVersions(std::stop_token stop = {}, double timeout = 60);
// Asks simctl to delete a runtime (with "--dry-run" last when `dryRun`); gives simctl's output. A deletion
// it accepts completes in the background.
QString deleteRuntime(const QString& id, bool dryRun, std::stop_token stop = {}, double timeout = 600);
// Deletes the devices in one command; an empty list runs nothing. Refuses the whole list when one udid
// is not a UUID.
void deleteDevices(const QStringList& udids, std::stop_token stop = {}, double timeout = 300);
// Shuts the device down (ignoring how that ends), then erases its contents and settings.
void eraseDevice(
    const QString& udid, std::stop_token stop = {}, double shutdownTimeout = 60, double eraseTimeout = 300);
// Never throws; a refused udid runs nothing.
void shutdownDevice(const QString& udid, std::stop_token stop = {}, double timeout = 60);

// -1, 0 or 1 as dotted version `a` is lower than, equal to or higher than `b`: pieces compared as
// integers, missing or unreadable pieces counting as 0 ("17" equals "17.0", "17.x" equals "17").
int compareVersions(const QString& a, const QString& b);

// The readers of the tools' JSON, exposed so that recorded output can be read without a process. A
// shape other than expected gives an empty result; only text that is not JSON throws.
QList<SimulatorRuntime> decodeRuntimes(const QByteArray& json);
QList<SimulatorDevice> decodeDevices(const QByteArray& json);
QMap<SimPlatform, QString> parseSDKVersions(const QByteArray& json);
// The platform named by a runtime's platform identifier or an SDK's platform name.
SimPlatform platform(const QString& identifier);

} // namespace SimulatorService

} // namespace vellumtide
