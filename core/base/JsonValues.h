#pragma once

#include <QStringList>

#include <optional>

class QJsonValue;

namespace vellumtide {

// The strings of a JSON array, or nothing when the value is not an array or holds anything but strings.
std::optional<QStringList> jsonStringList(const QJsonValue& value);

} // namespace vellumtide
