/*
 * Reduces names to a comparable spelling and stores an application's names as JSON. Reading is
 * strict: one bad field rejects the whole object, so callers get a complete value or none.
 */
#include "apps/AppDataNames.h"

#include "base/JsonValues.h"

#include <QJsonArray>

namespace vellumtide {

QString AppDataNames::spelled(const QString& name)
{
    QString letters;
    letters.reserve(name.size());
    // Works on single UTF-16 units, so a character above U+FFFF is dropped, as its surrogates are
    // no letters. A name of punctuation alone gives an empty string.
    for (const QChar c : name)
        if (c.isLetterOrNumber()) letters.append(c.toLower());
    return letters;
}

QJsonObject AppDataNames::toJson() const
{
    QJsonObject object { { QStringLiteral("name"), name },
        { QStringLiteral("certain"), QJsonArray::fromStringList(certain) },
        { QStringLiteral("possible"), QJsonArray::fromStringList(possible) } };
    // An absent version leaves the key out instead of writing null, which fromJson would reject.
    if (version) object.insert(QStringLiteral("version"), *version);
    return object;
}

std::optional<AppDataNames> AppDataNames::fromJson(const QJsonObject& object)
{
    const QJsonValue name = object.value(QStringLiteral("name"));
    const std::optional<QStringList> certain = jsonStringList(object.value(QStringLiteral("certain")));
    const std::optional<QStringList> possible = jsonStringList(object.value(QStringLiteral("possible")));
    const QJsonValue version = object.value(QStringLiteral("version"));
    // The version may be missing, but if present it must be a string; the name must not be empty.
    if (!name.isString() || name.toString().isEmpty() || !certain || !possible
        || !(version.isUndefined() || version.isString()))
        return std::nullopt;
    AppDataNames names { name.toString(), *certain, *possible, std::nullopt };
    if (version.isString()) names.version = version.toString();
    return names;
}

} // namespace vellumtide
