/*
 * Tells a refused facility from a real failure, by the CI variable and by the errno a call left
 * behind.
 */
#include "support/RefusedFacility.h"

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

namespace vellumtide::test {

bool refusalsFail()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return ci == "true" || ci == "1";
}

std::string refusalOf(int result, const std::string& call)
{
    if (result == 0) return {};
    // Saved first, as building the text below may change errno.
    const int error = errno;
    std::string why = call + " (" + std::strerror(error) + ")";
    if (error != EPERM && error != EACCES) ADD_FAILURE() << why;
    return why;
}

} // namespace vellumtide::test
