#include "base/JsonValues.h"

#include <QJsonArray>
#include <QJsonValue>

namespace vellumtide {

std::optional<QStringList> jsonStringList(const QJsonValue& value)
{
    if (!value.isArray()) return std::nullopt;
    QStringList strings;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

} // namespace vellumtide
