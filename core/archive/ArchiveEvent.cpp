#include "archive/ArchiveEvent.h"

namespace vellumtide {

QString asSentence(const QString& message)
{
    if (message.isEmpty() || message.endsWith(u'.') || message.endsWith(u'!') || message.endsWith(u'?'))
        return message;
    return message + u'.';
}

} // namespace vellumtide
