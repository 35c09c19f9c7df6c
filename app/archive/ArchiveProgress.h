#pragma once

#include <QString>
#include <QUuid>

namespace mossgate {

// The state of a running archive (or restore) as its progress sheet shows it. `currentPath` is the
// file being copied or a status line, empty at the start.
struct ArchiveProgress {
    QUuid projectID;
    QString projectName;
    qint64 copiedBytes = 0;
    qint64 totalBytes = 0;
    QString currentPath;
    bool isVerifying = false;

    bool operator==(const ArchiveProgress&) const = default;
};

} // namespace mossgate
