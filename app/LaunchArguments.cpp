/*
 * Searches an argument list for an option or flag; the overloads without a list pass on the
 * running process's arguments.
 */
#include "LaunchArguments.h"

#include <QCoreApplication>

namespace mossgate::LaunchArguments {

std::optional<QString> value(const QString& option, const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(option);
    // An option at index 3 of 4 arguments would need index 4, so it has no value.
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(at + 1);
}

std::optional<QString> value(const QString& option)
{
    return value(option, QCoreApplication::arguments());
}

bool contains(const QString& flag, const QStringList& arguments)
{
    return arguments.contains(flag);
}

bool contains(const QString& flag)
{
    return contains(flag, QCoreApplication::arguments());
}

} // namespace mossgate::LaunchArguments
