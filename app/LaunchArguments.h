#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mossgate {

// The process's command-line options as every reader here takes them: the whole argument list,
// the program path included, is searched for the first element equal to the option (exact,
// case-sensitive, no "--option=value" form). Unknown options are never an error, so options that
// other parts of the program read (the dry runs, the relaunch options) pass through untouched.
namespace LaunchArguments {

// The element after the first occurrence of `option`, whatever it looks like; none when the option
// is absent or is the last element.
std::optional<QString> value(const QString& option, const QStringList& arguments);
std::optional<QString> value(const QString& option); // of the running process

bool contains(const QString& flag, const QStringList& arguments);
bool contains(const QString& flag); // of the running process

} // namespace LaunchArguments

} // namespace mossgate
