/*
 * Builds git command lines, runs them through ProcessRunner and splits what they print. run()
 * joins the arguments with a fixed environment, and answer() wraps it to fold failures into
 * nothing. To switch filter drivers off, the output of a run with configListingArguments() goes
 * through configEntries() and filterDrivers(), and the names are handed to later runs. The launch
 * counter is the one piece of changing state.
 */
#include "git/GitClient.h"

#include "base/ToolPaths.h"

#include <atomic>

namespace vellumtide::GitClient {

namespace {
// Atomic, so runs on several threads can count without a lock.
std::atomic<quint64> launches = 0;
} // namespace

const QStringList& redirectingVariables()
{
    static const QStringList names { "GIT_DIR", "GIT_WORK_TREE", "GIT_IMPLICIT_WORK_TREE", "GIT_INDEX_FILE",
        "GIT_COMMON_DIR", "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_CONFIG",
        "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT", "GIT_GRAFT_FILE", "GIT_NO_REPLACE_OBJECTS",
        "GIT_REPLACE_REF_BASE", "GIT_PREFIX", "GIT_INTERNAL_SUPER_PREFIX", "GIT_SHALLOW_FILE",
        "GIT_NAMESPACE" };
    return names;
}

QStringList fullArguments(
    const QStringList& arguments, const QString& folder, const QStringList& filterDrivers)
{
    // Git accepts -C and -c only ahead of the subcommand, so `arguments` must come last.
    QStringList full { "-C", folder, "-c", "core.quotepath=off", "-c", "core.fsmonitor=false", "-c",
        "log.showSignature=false" };
    // An empty command switches a driver off, and one that is not required leaves the file as it is on disk,
    // so git compares it unfiltered instead of failing.
    static const char* const switchedOff[] = { "clean=", "process=", "smudge=", "required=false" };
    // A driver "lfs" adds four pairs, from "-c filter.lfs.clean=" to "-c
    // filter.lfs.required=false".
    for (const QString& name : filterDrivers)
        for (const char* setting : switchedOff)
            full << QStringLiteral("-c")
                 << QStringLiteral("filter.") + name + QLatin1Char('.') + QLatin1String(setting);
    return full + arguments;
}

QStringList entries(const QByteArray& output)
{
    QStringList list;
    // The -z forms end each entry with NUL, so the split leaves an empty last piece.
    for (const QByteArray& piece : output.split('\0'))
        if (!piece.isEmpty()) list.append(QString::fromUtf8(piece));
    return list;
}

ProcessResult run(const QStringList& arguments, const QString& folder,
    const std::optional<QByteArray>& stdinData, std::stop_token stop, double timeout,
    const QStringList& filterDrivers)
{
    static const QHash<QString, QString> overrides { { "GIT_OPTIONAL_LOCKS", "0" },
        { "GIT_TERMINAL_PROMPT", "0" } };
    // Counted before the start, so a git that cannot be launched counts too.
    ++launches;
    return ProcessRunner::run(ToolPaths::path(ToolPaths::Tool::git),
        fullArguments(arguments, folder, filterDrivers), stdinData, overrides, timeout, std::move(stop),
        redirectingVariables());
}

std::optional<ProcessResult> answer(const QStringList& arguments, const QString& folder,
    const std::optional<QByteArray>& stdinData, std::stop_token stop, double timeout,
    const QStringList& filterDrivers)
{
    try {
        ProcessResult result = run(arguments, folder, stdinData, std::move(stop), timeout, filterDrivers);
        if (result.exitCode == 0) return result;
    } catch (const ProcessRunnerError&) {
    }
    return std::nullopt;
}

quint64 launchCount()
{
    return launches;
}

QStringList configListingArguments(const QString& pattern)
{
    return { "config", "-z", "--get-regexp", pattern };
}

QList<ConfigEntry> configEntries(const QByteArray& listing)
{
    QList<ConfigEntry> found;
    for (const QString& entry : entries(listing)) {
        // With -z the first newline parts key from value; later ones belong to the value. A key
        // without a newline was written without a value.
        const qsizetype newline = entry.indexOf(QLatin1Char('\n'));
        if (newline < 0)
            found.append({ entry, QString() });
        else
            found.append({ entry.left(newline), entry.mid(newline + 1) });
    }
    return found;
}

QStringList filterDrivers(const QList<ConfigEntry>& configEntries)
{
    QStringList names;
    for (const auto& [key, value] : configEntries) {
        if (!key.startsWith(QLatin1String("filter."))) continue;
        // The last dot is taken because a driver's name may itself hold dots. "filter." is 7
        // characters long: in "filter.lfs.clean" the last dot is at 10, which leaves the 3
        // characters "lfs". In "filter.clean" it is at 6, so no name exists.
        const qsizetype lastDot = key.lastIndexOf(QLatin1Char('.'));
        if (lastDot <= 7) continue;
        const QString name = key.mid(7, lastDot - 7);
        if (!names.contains(name)) names.append(name);
    }
    return names;
}

} // namespace vellumtide::GitClient
