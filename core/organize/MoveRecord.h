#pragma once

#include "agents/RelinkReport.h"

#include <QString>
#include <QStringList>

#include <optional>

class QJsonObject;
class QJsonValue;

namespace vellumtide {

// One move of a project folder as the organize journal keeps it: enough to put the folder and its agent
// records back.
struct MoveRecord {
    QString source; // the folder's path before the move (the old path of a relink-only record)
    QString destination; // its path after the move (the new path of a relink-only record)
    RelinkReport relink; // handed back to the relinker on undo
    QStringList createdFolders; // created above the destination, outermost first
    bool movedFolder = false; // false for a relink-only record
    // Journaled before the rename and cleared once the relink is done: a record still unfinished after a
    // crash may have moved the folder or relinked part of its history, and its report says nothing.
    bool unfinished = false;
    // Journaled before its undo begins: a record still undoing after a crash may have its folder back at
    // the source with its history partly pointed back, and the next undo finishes that.
    bool undoing = false;
    // Journaled when an undo put the folder back but its relink was held back before it changed anything
    // (an agent at work, Codex busy): the next undo takes only the relink back, from the report.
    bool relinkHeldBack = false;

    bool operator==(const MoveRecord&) const = default;

    // "source", "destination", "relink", "createdFolders", "movedFolder"; "unfinished", "undoing" and
    // "relinkHeldBack" only when set.
    QJsonObject toJson() const;
    // The five keys are required; a record that lacks one, or holds a value of the wrong kind, is nothing.
    static std::optional<MoveRecord> fromJson(const QJsonValue& value);
};

size_t qHash(const MoveRecord& record, size_t seed = 0);

} // namespace vellumtide
