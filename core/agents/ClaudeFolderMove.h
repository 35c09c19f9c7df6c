#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QJsonObject;
class QJsonValue;

namespace vellumtide {

// One Claude Code history folder that a relink moved: enough to move it back.
struct ClaudeFolderMove {
    QString from; // the projects folder name before the move
    QString to; // the projects folder name after it
    QString fromPath; // the project path `from` belonged to
    QString toPath; // the project path `to` belongs to
    // Absent when the folder was renamed whole; present (possibly empty) when a folder named `to` already
    // existed and these items were merged into it.
    std::optional<QStringList> movedItems;

    bool operator==(const ClaudeFolderMove&) const = default;

    // "movedItems" is left out, not written as null, when absent.
    QJsonObject toJson() const;
    // Nothing unless the four names are strings and "movedItems" is missing, null or an array of strings.
    static std::optional<ClaudeFolderMove> fromJson(const QJsonValue& value);
};

size_t qHash(const ClaudeFolderMove& move, size_t seed = 0);

} // namespace vellumtide
