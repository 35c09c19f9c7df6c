#include "archive/ArchiveEvent.h"

#include "base/Plural.h"

namespace vellumtide {

QString asSentence(const QString& message)
{
    if (message.isEmpty() || message.endsWith(u'.') || message.endsWith(u'!') || message.endsWith(u'?'))
        return message;
    return message + u'.';
}

namespace {

QString modesAndLinksNote(const ArchiveEvents::Finished& finished)
{
    if (finished.defaultPermissions)
        return QStringLiteral(" The archive did not keep permissions, so every item has your default "
                              "permissions, and none can be changed by other users.");
    if (finished.permissionsKept && finished.linksLeftOut == 0) return {};
    const QString links = Plural::counted(finished.linksLeftOut, "symbolic link", "symbolic links");
    const QString lost = finished.linksLeftOut == 0
        ? QStringLiteral(" Permissions were not kept on this drive.")
        : !finished.permissionsKept
        ? QStringLiteral(" Permissions and %1 were not kept on this drive.").arg(links)
        : QStringLiteral(" %1 not kept on this drive.")
              .arg(links + (finished.linksLeftOut == 1 ? " was" : " were"));
    return finished.keptBeside ? lost + QStringLiteral(" A list beside the copy keeps them for the restore.")
                               : lost;
}

} // namespace

QString notKeptNote(const ArchiveEvents::Finished& finished)
{
    if (!finished.hardLinksSplit) return modesAndLinksNote(finished);
    return modesAndLinksNote(finished)
        + QStringLiteral(" This drive cannot hold hard links, so each name of a file that had several "
                         "got a copy of its own.");
}

} // namespace vellumtide
