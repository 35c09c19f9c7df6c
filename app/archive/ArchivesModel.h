#pragma once

#include "archive/ArchiveLocation.h"
#include "scan/Project.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace mossgate {

class ToastCenter;

// One archived project, as far as the application shell reads it.
struct ArchiveRecord {
    QString originalPath; // the project folder's path when it was archived
    std::optional<QDateTime> restoredAt; // absent while the project is still archived
    int agentSessionCount = 0;

    bool operator==(const ArchiveRecord&) const = default;
};

// The archived projects, newest first.
class ArchivesModel : public QObject {
    Q_OBJECT
public:
    explicit ArchivesModel(ToastCenter* toasts, QObject* parent = nullptr);

    // The number of agent sessions recorded with a project path when it is archived.
    std::function<int(const QString& projectPath)> sessionCount;
    // Awaited after a restore has changed the disk.
    std::function<QFuture<void>()> onFilesystemChanged;

    const QList<ArchiveRecord>& records() const { return m_records; }
    // Puts a new record for the archived project at the front.
    void recordArchived(const vellumtide::Project& project, const vellumtide::ArchiveLocation& location);

Q_SIGNALS:
    void changed();

private:
    ToastCenter* m_toasts;
    QList<ArchiveRecord> m_records;
};

} // namespace mossgate
