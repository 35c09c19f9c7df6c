/*
 * Decides which SDK packages must stay, and hashes a package over the same fields its defaulted
 * equality compares, so equal packages hash alike.
 */
#include "android/AndroidComponent.h"

#include <QHashFunctions>

namespace vellumtide {

bool AndroidComponent::isRequired() const
{
    return kind == AndroidComponentKind::emulator || kind == AndroidComponentKind::platformTools;
}

size_t qHash(const AndroidComponent& component, size_t seed)
{
    // An absent version hashes like an empty one; equality still tells the two apart.
    return qHashMulti(seed, static_cast<int>(component.kind), component.displayName,
        component.version.value_or(QString()), component.url, component.sizeBytes,
        component.modifiedAt.value_or(QDateTime()), component.avdNames, component.othersFiles);
}

} // namespace vellumtide
