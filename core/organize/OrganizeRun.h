#pragma once

#include "organize/MoveRecord.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

class QJsonObject;
class QJsonValue;

namespace vellumtide {

// One organize run as journaled: the moves it made, in order, and the emptied folders it sent to the Trash.
struct OrganizeRun {
    QUuid id;
    QDateTime date; // UTC
    QList<MoveRecord> moves;
    QStringList trashedEmptyFolders;
    // Only while the run moves: how many projects it set out to move. A run that still holds it when the
    // journal is loaded was cut short.
    std::optional<qint64> plannedMoves;

    bool operator==(const OrganizeRun&) const = default;

    // "date" (seconds since 2001-01-01 UTC), "id" (upper-case UUID), "moves", "trashedEmptyFolders";
    // "plannedMoves" only when set.
    QJsonObject toJson() const;
    // Every key is required; a run with a record that doesn't decode is nothing.
    static std::optional<OrganizeRun> fromJson(const QJsonValue& value);
};

} // namespace vellumtide
