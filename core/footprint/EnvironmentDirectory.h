#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace vellumtide {

// Environment variables by name.
using EnvironmentMap = QHash<QString, QString>;

// The folder a variable names: its value exactly as set (not trimmed, no "~" expansion, a relative
// value stays relative to the current folder), or none when the variable is unset or empty. Whether the
// folder exists is not tested.
std::optional<QString> environmentDirectory(const QString& name, const EnvironmentMap& environment);

} // namespace vellumtide
