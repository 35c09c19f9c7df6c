#pragma once

#include "archive/ArchiveLocation.h"
#include "archive/KeptBeside.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vellumtide {

// One project the application archived: where its copy lives and, once restored, when and where to.
struct ArchiveRecord {
    QUuid id;
    QString name; // the project folder's name when archived
    QString originalPath;
    ArchiveLocation location;
    QDateTime archivedAt;
    qint64 agentSessionCount = 0;
    std::optional<QDateTime> restoredAt;
    std::optional<QString> restoredPath;
    // What the copy's drive could not keep and the list beside the copy holds; nothing for an archive
    // made before such lists were kept, whose permissions may be lost.
    std::optional<KeptBeside> keptBeside {};

    // The folder path as stored, or user@host:basePath/name for an SSH copy, with nothing normalised.
    QString locationDescription() const;
    // For a folder, whether anything is at its path now; nothing for SSH, which is never contacted.
    std::optional<bool> isAvailable() const;

    bool operator==(const ArchiveRecord&) const = default;
};

size_t qHash(const ArchiveRecord& record, size_t seed = 0);

} // namespace vellumtide
