/*
 * Finds the start-up file that mentions a given folder or something inside it, and hashes a whole
 * set of references.
 */
#include "scan/ShellReferences.h"

namespace vellumtide {

const ShellReferences& ShellReferences::empty()
{
    static const ShellReferences none;
    return none;
}

std::optional<QString> ShellReferences::profile(const QString& referencing) const
{
    // The closing slash keeps "/home/u/go" from matching "/home/u/gopher".
    const QString prefix
        = referencing.endsWith(QLatin1Char('/')) ? referencing : referencing + QLatin1Char('/');
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        if (it.key() == referencing || it.key().startsWith(prefix)) return it.value();
    }
    return std::nullopt;
}

size_t qHash(const ShellReferences& references, size_t seed)
{
    seed = qHash(references.toolFolders, seed);
    // QMap iterates in key order, so equal maps give equal hashes.
    for (auto it = references.paths.cbegin(); it != references.paths.cend(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    return seed;
}

} // namespace vellumtide
