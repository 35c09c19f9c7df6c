/*
 * Converts a move record to and from the JSON it is journaled as, and hashes it. The three state
 * flags are written only when true, and the reader takes a missing flag as false, so a record
 * survives the round trip unchanged.
 */
#include "organize/MoveRecord.h"

#include "base/JsonValues.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>

namespace vellumtide {

QJsonObject MoveRecord::toJson() const
{
    QJsonObject object { { QStringLiteral("source"), source }, { QStringLiteral("destination"), destination },
        { QStringLiteral("relink"), relink.toJson() },
        { QStringLiteral("createdFolders"), QJsonValue::fromVariant(createdFolders) },
        { QStringLiteral("movedFolder"), movedFolder } };
    if (unfinished) object.insert(QStringLiteral("unfinished"), true);
    if (undoing) object.insert(QStringLiteral("undoing"), true);
    if (relinkHeldBack) object.insert(QStringLiteral("relinkHeldBack"), true);
    return object;
}

std::optional<MoveRecord> MoveRecord::fromJson(const QJsonValue& value)
{
    // A value that is no object becomes an empty one here, so it fails the check for required keys
    // below.
    const QJsonObject object = value.toObject();
    const QJsonValue source = object.value(QStringLiteral("source"));
    const QJsonValue destination = object.value(QStringLiteral("destination"));
    const QJsonValue moved = object.value(QStringLiteral("movedFolder"));
    const QJsonValue unfinished = object.value(QStringLiteral("unfinished"));
    const QJsonValue undoing = object.value(QStringLiteral("undoing"));
    const QJsonValue heldBack = object.value(QStringLiteral("relinkHeldBack"));
    const auto report = RelinkReport::fromJson(object.value(QStringLiteral("relink")));
    const auto created = jsonStringList(object.value(QStringLiteral("createdFolders")));
    if (!source.isString() || !destination.isString() || !moved.isBool() || !report || !created)
        return std::nullopt;
    // Absent passes, but null or a number such as 1 does not: a damaged flag rejects the record
    // instead of being read as false.
    const auto isFlag = [](const QJsonValue& flag) { return flag.isUndefined() || flag.isBool(); };
    if (!isFlag(unfinished) || !isFlag(undoing) || !isFlag(heldBack)) return std::nullopt;
    // The values must follow the order of the fields in MoveRecord; two swapped strings or flags
    // would still compile.
    return MoveRecord { source.toString(), destination.toString(), *report, *created, moved.toBool(),
        unfinished.toBool(), undoing.toBool(), heldBack.toBool() };
}

size_t qHash(const MoveRecord& record, size_t seed)
{
    // Covers the same fields as the defaulted comparison, so equal records get equal hashes.
    return qHashMulti(seed, record.source, record.destination, record.relink, record.createdFolders,
        record.movedFolder, record.unfinished, record.undoing, record.relinkHeldBack);
}

} // namespace vellumtide
