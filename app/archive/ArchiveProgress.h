#pragma once

#include <QString>
#include <QUuid>

namespace mossgate {

// The state of a running archive (or restore) as its progress sheet shows it. `currentPath` is the
// file being copied or a status line, empty at the start. While verifying, `checkedBytes` of
// `totalBytes` have been read back (a total of 0: no measure of the check's own progress).
struct ArchiveProgress {
    QUuid projectID;
    QString projectName;
    qint64 copiedBytes = 0;
    qint64 totalBytes = 0;
    QString currentPath;
    bool isVerifying = false;
    qint64 checkedBytes = 0;

    // Takes in a Verifying event: the copy is now being proved, so far this far.
    void verify(qint64 checked, qint64 total)
    {
        isVerifying = true;
        checkedBytes = checked;
        totalBytes = total;
    }

    bool operator==(const ArchiveProgress&) const = default;
};

} // namespace mossgate
