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

    bool operator==(const OrganizeRun&) const = default;

    // "date" (seconds since 2001-01-01 UTC), "id" (upper-case UUID), "moves", "trashedEmptyFolders".
    QJsonObject toJson() const;
    // Every key is required; a run with a record that doesn't decode is nothing.
    static std::optional<OrganizeRun> fromJson(const QJsonValue& value);
};

} // namespace vellumtide
