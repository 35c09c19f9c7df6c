#include "git/GitClient.h"

#include "base/ToolPaths.h"

namespace vellumtide::GitClient {

const QStringList& redirectingVariables()
{
    static const QStringList names { "GIT_DIR", "GIT_WORK_TREE", "GIT_IMPLICIT_WORK_TREE", "GIT_INDEX_FILE",
        "GIT_COMMON_DIR", "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_CONFIG",
        "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT", "GIT_GRAFT_FILE", "GIT_NO_REPLACE_OBJECTS",
        "GIT_REPLACE_REF_BASE", "GIT_PREFIX", "GIT_INTERNAL_SUPER_PREFIX", "GIT_SHALLOW_FILE",
        "GIT_NAMESPACE" };
    return names;
}

QStringList fullArguments(const QStringList& arguments, const QString& folder)
{
    return QStringList { "-C", folder, "-c", "core.quotepath=off", "-c", "core.fsmonitor=false" } + arguments;
}

QStringList entries(const QByteArray& output)
{
    QStringList list;
    for (const QByteArray& piece : output.split('\0'))
        if (!piece.isEmpty()) list.append(QString::fromUtf8(piece));
    return list;
}

ProcessResult run(const QStringList& arguments, const QString& folder,
    const std::optional<QByteArray>& stdinData, std::stop_token stop, double timeout)
{
    static const QHash<QString, QString> overrides { { "GIT_OPTIONAL_LOCKS", "0" },
        { "GIT_TERMINAL_PROMPT", "0" } };
    return ProcessRunner::run(ToolPaths::path(ToolPaths::Tool::git), fullArguments(arguments, folder),
        stdinData, overrides, timeout, std::move(stop), redirectingVariables());
}

std::optional<ProcessResult> answer(const QStringList& arguments, const QString& folder,
    const std::optional<QByteArray>& stdinData, std::stop_token stop, double timeout)
{
    try {
        ProcessResult result = run(arguments, folder, stdinData, std::move(stop), timeout);
        if (result.exitCode == 0) return result;
    } catch (const ProcessRunnerError&) {
    }
    return std::nullopt;
}

} // namespace vellumtide::GitClient
