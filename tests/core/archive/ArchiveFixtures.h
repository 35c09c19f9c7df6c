#pragma once

#include "archive/ArchiveEvent.h"
#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "support/ArchiveHelper.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vellumtide::test {

// A real git repository worth archiving: hidden files, an executable script, a 20 MiB file, an empty
// folder, links (relative, absolute, dangling) and a space and a quote in its own name. Made in
// `parent`; returns its path.
QString makeProject(const QString& parent);

// A project a drive without links can hold, as a USB stick is: files, a 3 MiB file, an executable
// script, an empty folder and a folder of mode 700, in `parent`/"stick demo"; returns its path.
QString makeStickProject(const QString& parent);

// Adds to `project` two names that a drive such as a USB stick (FAT, exFAT) cannot hold: "src/Makefile"
// beside "src/makefile", which it takes for one name, and "a:b", whose ':' it refuses. Returns the
// words an archive there must fail with.
QString addNamesAStickRefuses(const QString& project);

// A file of `size` bytes (sparse, so quick to make); fails the test when it cannot be made.
void makeFile(const QString& path, qint64 size);

// A tree snapshot without the permissions: what a drive that cannot keep them must still hold.
QMap<QByteArray, QString> contentOf(const QMap<QByteArray, QString>& snapshot);

// A tree snapshot without which names share one file: what a drive that cannot hold hard links gives
// back, each name a file of its own.
QMap<QByteArray, QString> withoutSharedNames(QMap<QByteArray, QString> snapshot);

// A tree snapshot without the files' modification times, which a trip need not keep: what the list
// beside a copy gives back, and what a server's tar leaves on a drive that sets its own times.
QMap<QByteArray, QString> withoutTimes(QMap<QByteArray, QString> snapshot);

// Waits until something appears in `folder` (a copy under way), then `settle` milliseconds more.
void waitForContent(const QString& folder, int settle);

// Collects the events of one run, from whatever thread sends them.
class EventLog {
public:
    ArchiveEventSink sink();
    std::vector<ArchiveEvent> events() const;
    // The Failed message, or an empty text when the run did not fail.
    QString failure() const;
    // The Finished description, or an empty text.
    QString finished() const;
    // The Finished event, when the run ended with one.
    std::optional<ArchiveEvents::Finished> finishedEvent() const;
    // Whether the events came as Progress*, then (Verifying, Finished) or (Verifying?, Failed), nothing
    // after.
    bool inOrder() const;

private:
    struct Shared {
        std::mutex mutex;
        std::vector<ArchiveEvent> events;
    };
    // Shared with the sinks it gave out, which may outlive a moved log.
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

// A record step as the application's: saves a catalog at `catalogPath` that lists the archive of
// `original` to the folder `copy`.
RecordArchive recordingInto(const QString& catalogPath, const QString& original, const QString& copy);

// The path of an item moved to the Trash of the home set by TempHome.
QString trashedPath(const QString& dataHome, const QString& name);

} // namespace vellumtide::test
