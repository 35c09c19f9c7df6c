/*
 * Converts the user's artifact rules to and from their stored JSON. Encoding writes one object per
 * rule; decoding checks each element on its own through decodeRule(), collects the good ones in
 * their stored order and reports through a flag that something was dropped. Both directions must
 * agree on the four key names, or stored rules no longer decode.
 */
#include "settings/CustomRule.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace mossgate {

namespace {

std::optional<CustomRule> decodeRule(const QJsonValue& value)
{
    // A value that is no object turns into an empty one here, so its fields come back undefined
    // and fail the type checks below.
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue high = object.value(QLatin1String("isHighConfidence"));
    const QJsonValue kind = object.value(QLatin1String("kindRaw"));
    if (!id.isString() || !name.isString() || !high.isBool() || !kind.isString()) return std::nullopt;
    // QUuid reads either case; what another writer stored in lower case still decodes.
    const QUuid uuid = QUuid::fromString(id.toString());
    // Malformed id text parses to the null id; accepting it would give several broken rules the
    // same identity.
    if (uuid.isNull()) return std::nullopt;
    return CustomRule { uuid, name.toString(), high.toBool(), kind.toString() };
}

} // namespace

CustomRule CustomRule::blank()
{
    return { QUuid::createUuid(), {}, false, QStringLiteral("cache") };
}

size_t qHash(const CustomRule& rule, size_t seed)
{
    // Covers the same four fields that operator== compares, so equal rules hash alike. A field
    // left out of the comparison must stay out of here too.
    return qHashMulti(seed, rule.id, rule.name, rule.isHighConfidence, rule.kindRaw);
}

namespace CustomRules {

QByteArray encode(const QList<CustomRule>& rules)
{
    QJsonArray array;
    for (const CustomRule& rule : rules)
        array.append(QJsonObject { { QStringLiteral("id"), rule.id.toString(QUuid::WithoutBraces).toUpper() },
            { QStringLiteral("name"), rule.name },
            { QStringLiteral("isHighConfidence"), rule.isHighConfidence },
            { QStringLiteral("kindRaw"), rule.kindRaw } });
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

Decoded decode(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Bytes that do not parse, empty input included, give a null document and land here as well. A
    // stored "[]" passes and yields no rules with the flag still false.
    if (!document.isArray()) return { {}, true };
    Decoded decoded;
    for (const QJsonValue& value : document.array()) {
        if (const std::optional<CustomRule> rule = decodeRule(value))
            decoded.rules.append(*rule);
        else
            decoded.skippedAny = true;
    }
    return decoded;
}

} // namespace CustomRules

} // namespace mossgate
