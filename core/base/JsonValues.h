#pragma once

#include <QStringList>

#include <optional>

class QByteArray;
class QJsonObject;
class QJsonValue;

namespace vellumtide {

// The strings of a JSON array, or nothing when the value is not an array or holds anything but strings.
std::optional<QStringList> jsonStringList(const QJsonValue& value);

// The object that `json` holds, or nothing when it is not valid JSON (invalid UTF-8 included) or holds
// another kind of value.
std::optional<QJsonObject> jsonObject(const QByteArray& json);

} // namespace vellumtide
