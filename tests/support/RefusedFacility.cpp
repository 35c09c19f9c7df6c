#include "support/RefusedFacility.h"

#include <QByteArray>
#include <QtGlobal>

namespace vellumtide::test {

bool refusalsFail()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return ci == "true" || ci == "1";
}

} // namespace vellumtide::test
