#include "cleanup/ScanSession.h"

#include <QTimer>

namespace mossgate {

using namespace vellumtide;

ScanSession::Dependencies ScanSession::Dependencies::standard()
{
    return {
        .startScan = ScanEngine::scan,
        .startArchive = ArchiveService::archive,
        .shareMounter = ShareMounter::forThisPlatform(),
        .delay = [](std::chrono::milliseconds delay, QObject* context,
                     std::function<void()> then) { QTimer::singleShot(delay, context, std::move(then)); },
    };
}

ScanSession::ScanSession(ToastCenter& toasts, QObject* parent)
    : ScanSession(toasts, Dependencies::standard(), parent)
{
}

} // namespace mossgate
