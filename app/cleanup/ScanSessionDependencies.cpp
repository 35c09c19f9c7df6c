/*
 * Supplies the real scan, archive, mount and timer functions that a session calls through its
 * dependencies, and the constructor that uses them by default.
 */
#include "cleanup/ScanSession.h"

#include "archive/ArchiveTask.h"
#include "archive/SSHArchiveService.h"

#include <QTimer>

namespace mossgate {

using namespace vellumtide;

ScanSession::Dependencies ScanSession::Dependencies::standard()
{
    // Designated initializers must follow the order in which the fields are declared. The timer is
    // bound to `context`: if that object is destroyed first, `then` never runs.
    return {
        .startScan = ScanEngine::scanWithOptionsFrom,
        .startArchive = ArchiveService::archive,
        .shareMounter = ShareMounter::forThisPlatform(),
        .delay = [](std::chrono::milliseconds delay, QObject* context,
                     std::function<void()> then) { QTimer::singleShot(delay, context, std::move(then)); },
        .startServerArchive
        = [](const QString& folder, const ArchiveLocations::Ssh& to, ArchiveEventSink sink,
              RecordArchive record) -> std::shared_ptr<ArchiveService::ArchiveRun> {
            // Adapts the service, which takes the address in parts and one more argument, to the
            // call archiveToServer makes.
            return SSHArchiveService::archive(
                folder, to.user, to.host, to.basePath, std::move(sink), {}, std::move(record));
        },
    };
}

// Delegates, so setup stays in the constructor that takes the dependencies.
ScanSession::ScanSession(ToastCenter& toasts, QObject* parent)
    : ScanSession(toasts, Dependencies::standard(), parent)
{
}

} // namespace mossgate
