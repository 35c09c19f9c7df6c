#pragma once

#include "base/ProcessRunner.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vellumtide::GitClient {

// How long one git run may take unless the caller says otherwise.
inline constexpr double defaultTimeout = 10;

// Variables that would aim git at another repository, index, object store or configuration than the folder's
// own (git's own list of repository-local variables, plus GIT_NAMESPACE). They are removed from every git
// run's environment: set by a hook or a shell around the application, they would redirect all of them.
const QStringList& redirectingVariables();

// The full argument list of a run: "-C" and the folder, the fixed options, the options that switch off each
// filter driver in `filterDrivers`, then `arguments`.
//
// A repository's own configuration must never make a scan run a program: no file-system monitor, no gpg to
// show signatures, and no clean, smudge or process filter. A file that would need its filter then reads as
// modified, which keeps the repository from looking safe.
QStringList fullArguments(
    const QStringList& arguments, const QString& folder, const QStringList& filterDrivers = {});

// Splits NUL-separated git output (the -z forms) into its entries, dropping empty pieces; each entry is
// decoded as UTF-8 with invalid sequences replaced.
QStringList entries(const QByteArray& output);

// Runs git (ToolPaths: /usr/bin/git unless replaced) in `folder` with `arguments`. Git never prompts for
// credentials, takes no optional locks (a status run writes no index), runs no program the repository's
// configuration names (see fullArguments; `filterDrivers` are the names filterDrivers() read for the
// folder) and writes paths unquoted. Returns the result whatever the exit code; throws ProcessRunnerError as
// ProcessRunner::run does (launchFailed, timedOut). A stop on `stop` ends git like ProcessRunner::run.
ProcessResult run(const QStringList& arguments, const QString& folder,
    const std::optional<QByteArray>& stdinData = std::nullopt, std::stop_token stop = {},
    double timeout = defaultTimeout, const QStringList& filterDrivers = {});

// The result of a run that exited with 0; nothing when git exited otherwise (whatever it printed before),
// could not start or ran out of time. For the reads whose every failure means "no answer".
std::optional<ProcessResult> answer(const QStringList& arguments, const QString& folder,
    const std::optional<QByteArray>& stdinData = std::nullopt, std::stop_token stop = {},
    double timeout = defaultTimeout, const QStringList& filterDrivers = {});

// How many times this process has started git through run() and answer(): what a benchmark divides by the
// repositories it scanned.
quint64 launchCount();

// One configuration entry: its key (lower case but for a subsection) and its value.
using ConfigEntry = std::pair<QString, QString>;

// The arguments that list the configuration entries whose keys match `pattern` (git's extended regular
// expression); reading configuration runs nothing it names. Git exits with 1 when no key matches.
QStringList configListingArguments(const QString& pattern);

// The entries of a configuration listing's output, in git's order.
QList<ConfigEntry> configEntries(const QByteArray& listing);

// The names of the filter drivers the entries define (filter.NAME.KEY), each once, in order of appearance.
QStringList filterDrivers(const QList<ConfigEntry>& configEntries);

} // namespace vellumtide::GitClient
