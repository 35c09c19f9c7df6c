#pragma once

#include "git/GitStatus.h"
#include "scan/Project.h"

#include <QDateTime>
#include <QMetaType>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;
class QRect;

namespace mossgate {

class ScanSession;

// The sidebar row of one scanned project: its name, a mark when another scanned folder is a clone of the same
// remote, a "stale" badge after six months without a commit, its git state and the bytes that can be
// reclaimed in it.
struct ProjectRow {
    QString name;
    QStringList duplicateClones; // paths of the other clones of the same remote
    bool isStale = false;
    std::optional<vellumtide::GitStatus> gitStatus; // absent until git has answered
    int stashCount = 0;
    qint64 reclaimableBytes = 0;

    // What the session says of `project` at `now`.
    static ProjectRow of(const ScanSession& session, const vellumtide::Project& project,
        const QDateTime& now = QDateTime::currentDateTimeUtc());

    bool operator==(const ProjectRow&) const = default;

    void paint(QPainter& painter, const QRect& rect, bool emphasised) const;
    // The tooltip of the mark or badge under `position`; none elsewhere.
    std::optional<QString> toolTip(const QRect& rect, const QPoint& position) const;
};

} // namespace mossgate

Q_DECLARE_METATYPE(mossgate::ProjectRow)
