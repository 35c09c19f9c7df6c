#include "archive/ArchiveService.h"

namespace vellumtide::ArchiveService {

namespace {
class RefusedRun final : public ArchiveRun {
public:
    void cancel() override { }
};
} // namespace

// The copy-and-verify transfer is not part of this build yet: every run fails before it touches
// anything, so no original can reach the Trash without a verified copy.
std::shared_ptr<ArchiveRun> archive(const QString& folder, const QString& destination, ArchiveEventSink sink)
{
    Q_UNUSED(folder);
    Q_UNUSED(destination);
    sink(ArchiveEvents::Failed { QStringLiteral("copying is not available in this build") });
    return std::make_shared<RefusedRun>();
}

} // namespace vellumtide::ArchiveService
