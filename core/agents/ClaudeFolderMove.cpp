/*
 * Turns a folder move into JSON and back, and hashes it. An absent movedItems and an empty one
 * stay distinct throughout, because the first means a whole rename and the second a merge that
 * moved nothing.
 */
#include "agents/ClaudeFolderMove.h"

#include "base/JsonValues.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace vellumtide {

QJsonObject ClaudeFolderMove::toJson() const
{
    QJsonObject object { { QStringLiteral("from"), from }, { QStringLiteral("to"), to },
        { QStringLiteral("fromPath"), fromPath }, { QStringLiteral("toPath"), toPath } };
    if (movedItems) object.insert(QStringLiteral("movedItems"), QJsonArray::fromStringList(*movedItems));
    return object;
}

std::optional<ClaudeFolderMove> ClaudeFolderMove::fromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue names[] = { object.value(QLatin1String("from")), object.value(QLatin1String("to")),
        object.value(QLatin1String("fromPath")), object.value(QLatin1String("toPath")) };
    // A missing key yields an undefined value, which is no string, so it is refused here too; an
    // empty string passes.
    for (const QJsonValue& name : names)
        if (!name.isString()) return std::nullopt;
    ClaudeFolderMove move { names[0].toString(), names[1].toString(), names[2].toString(),
        names[3].toString(), {} };
    const QJsonValue items = object.value(QLatin1String("movedItems"));
    if (!items.isUndefined() && !items.isNull()) {
        move.movedItems = jsonStringList(items);
        // Keeping the move with movedItems absent would make a merge look like a whole rename, so
        // the whole record is refused.
        if (!move.movedItems) return std::nullopt;
    }
    return move;
}

size_t qHash(const ClaudeFolderMove& move, size_t seed)
{
    return qHashMulti(seed, move.from, move.to, move.fromPath, move.toPath, move.movedItems.has_value(),
        move.movedItems.value_or(QStringList()));
}

} // namespace vellumtide
