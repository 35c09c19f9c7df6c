#include "archive/ArchiveEvent.h"

#include "base/Plural.h"

namespace vellumtide {

QString asSentence(const QString& message)
{
    if (message.isEmpty() || message.endsWith(u'.') || message.endsWith(u'!') || message.endsWith(u'?'))
        return message;
    return message + u'.';
}

QString notKeptNote(const ArchiveEvents::Finished& finished)
{
    if (finished.linksLeftOut == 0)
        return finished.permissionsKept ? QString()
                                        : QStringLiteral(" Permissions were not kept on this drive.");
    const QString links = Plural::counted(finished.linksLeftOut, "symbolic link", "symbolic links");
    if (!finished.permissionsKept)
        return QStringLiteral(" Permissions and %1 were not kept on this drive.").arg(links);
    return QStringLiteral(" %1 not kept on this drive.")
        .arg(links + (finished.linksLeftOut == 1 ? " was" : " were"));
}

} // namespace vellumtide
