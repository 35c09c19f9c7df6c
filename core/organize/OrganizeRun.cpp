/*
 * Converts an organize run to its journal JSON and back; toJson and fromJson share the key names
 * and the date's unit, so they must change together. Reading is strict: a bad field or move record
 * rejects the whole run.
 */
#include "organize/OrganizeRun.h"

#include "base/JsonValues.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace vellumtide {

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceOffsetSeconds = 978307200;
// 2^50 ms, some 35,000 years either side: farther, the milliseconds overflow or no longer survive the trip
// through seconds held in a double.
constexpr double farthestMSecs = 1125899906842624.0;

} // namespace

QJsonObject OrganizeRun::toJson() const
{
    QJsonArray records;
    for (const MoveRecord& move : moves)
        records.append(move.toJson());
    // Milliseconds survive as a fraction: 978307201500 ms is written as 1.5.
    QJsonObject object { { QStringLiteral("date"),
                             date.toMSecsSinceEpoch() / 1000.0 - referenceOffsetSeconds },
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("moves"), records },
        { QStringLiteral("trashedEmptyFolders"), QJsonValue::fromVariant(trashedEmptyFolders) } };
    if (plannedMoves) object.insert(QStringLiteral("plannedMoves"), *plannedMoves);
    return object;
}

std::optional<OrganizeRun> OrganizeRun::fromJson(const QJsonValue& value)
{
    // A value that isn't an object becomes an empty one, which the checks below reject.
    const QJsonObject object = value.toObject();
    const QJsonValue date = object.value(QStringLiteral("date"));
    const QUuid id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
    const QJsonValue moves = object.value(QStringLiteral("moves"));
    const auto trashed = jsonStringList(object.value(QStringLiteral("trashedEmptyFolders")));
    const QJsonValue planned = object.value(QStringLiteral("plannedMoves"));
    // Reverses toJson: 1.5 gives 978307201500 again, and qRound64 below removes what the
    // floating-point arithmetic leaves over.
    const double milliseconds = (date.toDouble() + referenceOffsetSeconds) * 1000.0;
    if (!date.isDouble() || !(std::abs(milliseconds) < farthestMSecs) || id.isNull() || !moves.isArray()
        || !trashed)
        return std::nullopt;
    if (!planned.isUndefined() && !planned.isDouble()) return std::nullopt;
    OrganizeRun run { id, QDateTime::fromMSecsSinceEpoch(qRound64(milliseconds), Qt::UTC), {}, *trashed,
        planned.isUndefined() ? std::nullopt : std::optional(planned.toInteger()) };
    for (const QJsonValue& move : moves.toArray()) {
        const auto record = MoveRecord::fromJson(move);
        // Skipping only the bad record would yield a run that lists fewer moves than the journal
        // holds.
        if (!record) return std::nullopt;
        run.moves.append(*record);
    }
    return run;
}

} // namespace vellumtide
