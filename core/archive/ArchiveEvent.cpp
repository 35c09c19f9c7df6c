#include "archive/ArchiveEvent.h"

namespace vellumtide {

QString asSentence(const QString& message)
{
    if (message.isEmpty() || message.endsWith(u'.') || message.endsWith(u'!') || message.endsWith(u'?'))
        return message;
    return message + u'.';
}

QString notKeptNote(const ArchiveEvents::Finished& finished)
{
    return finished.permissionsKept ? QString() : QStringLiteral(" Permissions were not kept on this drive.");
}

} // namespace vellumtide
