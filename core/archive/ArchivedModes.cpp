#include "archive/ArchivedModes.h"

#include "base/Error.h"

namespace vellumtide {

std::optional<ArchivedModes> ArchivedModes::withoutList(
    const std::optional<KeptBeside>& recorded, const QString& list)
{
    if (!recorded) return std::nullopt;
    if (recorded->any())
        throw Error(QStringLiteral("The list of permissions and links that was kept beside the archive, %1, "
                                   "is gone, and without it the copy's permissions and links cannot be given "
                                   "back. Put the list back beside the archive and try again")
                        .arg(list));
    return ArchivedModes {};
}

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
