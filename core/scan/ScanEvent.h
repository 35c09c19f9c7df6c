#pragma once

#include "git/GitDetails.h"
#include "scan/CleanableItem.h"
#include "scan/LinkedFile.h"
#include "scan/Project.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <variant>

namespace vellumtide {

// The fixed vocabulary of a scan's stream; the order of arrival is the scan engine's contract.
namespace ScanEvents {
struct Progress {
    QString currentPath;
};
struct ProjectDiscovered {
    Project project;
};
struct GitStatusUpdated {
    QUuid projectID;
    GitDetails details;
};
struct ItemsClassified {
    QUuid projectID;
    QList<CleanableItem> items;
};
struct SizeUpdated {
    QUuid itemID;
    qint64 bytes = 0;
    // The item's files that have several links: its removal frees their bytes only with every link.
    QList<LinkedFile> linked = {};
};
struct ScanCompleted {
    // The mount points below the folder scanned that did not answer in time, so the walk left them out
    // (a stopped FUSE drive, a dead network share): their projects are not in the stream.
    QStringList silentDrives = {};
};
} // namespace ScanEvents

using ScanEvent
    = std::variant<ScanEvents::Progress, ScanEvents::ProjectDiscovered, ScanEvents::GitStatusUpdated,
        ScanEvents::ItemsClassified, ScanEvents::SizeUpdated, ScanEvents::ScanCompleted>;

// Receives events in order, from the scan's own threads.
using ScanEventSink = std::function<void(const ScanEvent&)>;

} // namespace vellumtide
