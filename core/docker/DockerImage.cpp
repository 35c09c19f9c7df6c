/*
 * Gives an image a short label from its name or id.
 */
#include "docker/DockerImage.h"

namespace vellumtide {

QString DockerImage::displayName() const
{
    if (!isDangling()) return repository + u':' + tag;
    // An id shorter than 12 characters comes out whole.
    return QString(id).remove(QStringLiteral("sha256:")).left(12);
}

} // namespace vellumtide
