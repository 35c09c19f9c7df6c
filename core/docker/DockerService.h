#pragma once

#include "docker/DockerBatchResult.h"
#include "docker/DockerCommand.h"
#include "docker/DockerImage.h"
#include "docker/DockerSnapshot.h"
#include "docker/DockerStatus.h"

#include "base/ProcessResult.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

// What the application asks of Docker, through the docker command-line client. Every call locates the
// client afresh and runs its commands one after another, blocking: call from a worker thread. Removals
// are permanent; nothing goes through the Trash.
namespace vellumtide::DockerService {

// Where to find the client, how long each kind of command may take, and when to give up.
struct Setup {
    // Tried in order; absent means the tool table's places for docker, read at each call.
    std::optional<QStringList> candidates {};
    double versionTimeout = 15; // asks the engine
    double contextTimeout = 15; // the address the client tries, which it names without asking the engine
    double reportTimeout = 60; // each of the three reports
    double itemTimeout = 120; // each start, stop or removal
    double pruneTimeout = 300;
    // Where the service managers' folders are looked for, to tell how a stopped engine starts here.
    QString systemRoot = QStringLiteral("/");
    // Ends a running command early (when the application quits).
    std::stop_token stop {};
};

// The first candidate that exists, is not a folder and is executable.
std::optional<QString> dockerExecutable(const Setup& setup);

// Runs one command with PATH set to the client's folder and the usual tool folders. Returns whatever
// the exit code; throws ProcessRunnerError when the client can't start or runs past `timeout`.
ProcessResult run(
    const DockerCommand& command, const QString& executable, double timeout, std::stop_token stop = {});

// docker's own complaint (standard error, trimmed), or "docker exited with N" when it wrote none.
QString failureMessage(const ProcessResult& result);

// Never throws: notInstalled, notRunning (also on a failed, hung or empty answer, with the address the
// client tried and how that engine starts here) or running.
DockerStatus status(const Setup& setup);

// The command that starts the system's Docker engine under `systemRoot`: systemctl's where systemd runs and
// knows a docker unit, the init script's where only that is there; empty where neither applies.
QString engineStartCommand(const QString& systemRoot);

// The verbose report with every image's names, how many of the other images are built on each, and the
// images' total. Throws DockerServiceError (notInstalled, or commandFailed with docker's message),
// ProcessRunnerError, or the report reader's Error. The listing, the images' details and the short summary
// are optional: their failure leaves names empty, no image counted as another's base, and the total absent.
DockerSnapshot snapshot(const Setup& setup);

// One command per item, in order; a failing item never stops the rest and nothing throws. Keys are the
// container ids, image ids or volume names. An item whose name is empty or starts with '-' fails
// without a command.
DockerBatchResult startContainers(const QStringList& ids, const Setup& setup);
DockerBatchResult stopContainers(const QStringList& ids, const Setup& setup);
DockerBatchResult removeContainers(const QStringList& ids, const Setup& setup);
DockerBatchResult removeVolumes(const QStringList& names, const Setup& setup);

// Removes each image by those of its names that a fresh listing still gives it (by its id when it
// has none, or when the listing fails), so a name moved to another image since the snapshot is never
// removed. An image counts as removed only when docker says it deleted that id; one that docker ran
// through cleanly without deleting it (it only took the names: other images are built on it, or it has
// names the removal did not give) is in `untagged`.
DockerBatchResult removeImages(const QList<DockerImage>& images, const Setup& setup);

// Runs "builder prune -f" and returns the bytes docker says it reclaimed, or absent when its output
// has no total. Throws like snapshot().
std::optional<qint64> pruneBuildCache(const Setup& setup);

// The size after the first ':' of the last line starting with "Total"; absent without such a line.
std::optional<qint64> reclaimedBytes(const QString& pruneOutput);

} // namespace vellumtide::DockerService
