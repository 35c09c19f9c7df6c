#pragma once

#include "base/ProcessResult.h"
#include "base/ProcessRunnerError.h"
#include "base/ProcessSlot.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

namespace vellumtide::ProcessRunner {

// How long a child that was asked to stop (SIGTERM to its process group) may take before the group is killed.
inline constexpr double terminationGraceSeconds = 1.0;

// Runs `executable` (a path used as is, never looked up in PATH) with `arguments` as its argument vector,
// blocking the calling thread until the child has exited; call it from a worker thread.
//
// - Environment: the application's own, minus every variable named in `removedVariables`, with each entry
//   of `environmentOverrides` set over it. The working directory is inherited.
// - Standard input is always a pipe: `stdinData` is written in full (while output is read, so a child that
//   answers as it reads never stalls) and then closed; without data the child reads end of file at once.
//   A child that stops reading is not an error, and never raises SIGPIPE in the application.
// - The child runs in a process group of its own and inherits no descriptor but its three pipes; the
//   group ends with the application, a kill -9 of it included (ChildSpawn::spawn).
// - When `timeout` seconds have passed, reading stops, the group is sent SIGTERM and, if still alive after
//   terminationGraceSeconds, SIGKILL; the call then throws timedOut, also when a grandchild that outlived
//   the child still holds an output pipe open.
// - A stop request on `stop` while the child runs ends the group the same way, but the call returns the
//   result of the ended child (exit code 15 after SIGTERM) instead of throwing; callers that must not use
//   such a result check `stop` themselves afterwards.
// - A stop requested before the launch spawns nothing and returns, at once, the result a child ended by
//   SIGTERM would give: exit code 15 and empty output.
//
// - With `outputInto` (an open file of the caller's), standard output goes straight into it, so that
//   an answer of any size never takes this process's memory; the result's standardOutput is empty.
// - `errorSeen`, when given, is called on the calling thread with each piece of standard error as it is
//   read (a line may come in several), so that a child's own account of its progress is followed while
//   it runs; the result's standardError keeps only what it returns of each piece.
//
// Throws ProcessRunnerError (launchFailed when the child could not be started, timedOut), nothing else.
ProcessResult run(const QString& executable, const QStringList& arguments,
    const std::optional<QByteArray>& stdinData, const QHash<QString, QString>& environmentOverrides,
    double timeout, std::stop_token stop = {}, const QStringList& removedVariables = {}, int outputInto = -1,
    const std::function<QByteArray(const QByteArray& piece)>& errorSeen = {});

// Sends SIGTERM to the process group held by `slot`; does nothing when the slot is empty.
void terminate(ProcessSlot& slot);

} // namespace vellumtide::ProcessRunner
