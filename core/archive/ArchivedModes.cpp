#include "archive/ArchivedModes.h"

namespace vellumtide {

void ArchivedModes::putBack(const QString& folder, const DestinationDrive& drive, std::stop_token stop) const
{
    if (list)
        list->putBack(folder, drive, stop);
    else if (unknown)
        KeptModes::defaultsFor(folder, stop).putBack(folder, drive, stop);
}

ArchiveEvents::Finished ArchivedModes::finished(
    const QString& where, const DestinationDrive& drive, qint64 linksLeftOut) const
{
    if (list) return { where, drive.keepsModes, drive.keepsLinks ? 0 : list->links() };
    return { where, drive.keepsModes && !unknown, drive.keepsLinks ? 0 : linksLeftOut,
        unknown && drive.keepsModes };
}

} // namespace vellumtide
