#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mossgate {

// The folder given after the first "--home" among the process's arguments (the executable's path
// included), normalised like the agents' paths; absent when there is no "--home" or nothing follows
// it. Read from QCoreApplication::arguments() once, on the first call, and fixed for the run;
// safe when several threads ask first at the same time. The folder need not exist.
const std::optional<QString>& homeOverride();

// The same rule applied to a given argument list.
std::optional<QString> homeOverride(const QStringList& arguments);

// The home folder the program works under: the override when one is in force, else the user's home
// ($HOME), looked up again at every call; both normalised, never canonicalised, without a trailing
// '/'. Never fails; safe from any thread.
QString resolvedHomeDirectory();

} // namespace mossgate
