#pragma once

#include "agents/ClaudeFolderMove.h"

#include <QList>
#include <QStringList>

#include <optional>

class QJsonObject;
class QJsonValue;

namespace vellumtide {

// What one relink (or one preview of a relink) changed or would change, and what it left untouched.
// Each step fills its own fields; the relinker merges the step reports in step order.
struct RelinkReport {
    QList<ClaudeFolderMove> claudeFolderMoves; // always empty in a preview
    qint64 claudeHistoryFolders = 0;
    qint64 claudeDesktopSessions = 0;
    qint64 claudeProjectSettings = 0;
    qint64 codexThreads = 0;
    qint64 codexProjectRoots = 0;
    qint64 codexTrustEntries = 0;
    QStringList warnings; // "<source>: <reason>", in the order produced

    bool operator==(const RelinkReport&) const = default;

    // Appends the other report's moves and warnings after this one's and adds up the counts.
    void merge(const RelinkReport& other);

    // All eight members, always, empty lists and zero counts included.
    QJsonObject toJson() const;
    // Every one of the eight members is required: a missing or null member, a count that is not an integer
    // within 64 bits or a list element of the wrong kind gives nothing, so a stored report never loses a
    // field silently. Members of other names are ignored.
    static std::optional<RelinkReport> fromJson(const QJsonValue& value);
};

size_t qHash(const RelinkReport& report, size_t seed = 0);

} // namespace vellumtide
