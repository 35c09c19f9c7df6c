/*
 * Reads JSON strictly: a value of the wrong shape gives nothing rather than a partial or converted
 * result.
 */
#include "base/JsonValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace vellumtide {

std::optional<QStringList> jsonStringList(const QJsonValue& value)
{
    if (!value.isArray()) return std::nullopt;
    QStringList strings;
    for (const QJsonValue& element : value.toArray()) {
        // One element of another type, null included, discards the strings gathered so far; an
        // empty array still gives an empty list.
        if (!element.isString()) return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

std::optional<QJsonObject> jsonObject(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

} // namespace vellumtide
