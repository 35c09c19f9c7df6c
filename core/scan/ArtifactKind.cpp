/*
 * Converts artifact kinds to and from their names and lists them all, with one table behind the
 * three functions.
 */
#include "scan/ArtifactKind.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {
// Holds a row for each enumerator in declaration order, which allArtifactKinds() hands on
// unchanged.
constexpr EnumNames<ArtifactKind, 6> kKinds { {
    { ArtifactKind::dependencies, "dependencies" },
    { ArtifactKind::buildOutput, "buildOutput" },
    { ArtifactKind::cache, "cache" },
    { ArtifactKind::virtualEnv, "virtualEnv" },
    { ArtifactKind::wholeProject, "wholeProject" },
    { ArtifactKind::unknown, "unknown" },
} };
} // namespace

QString toString(ArtifactKind kind)
{
    return enumToString(kKinds, kind);
}
std::optional<ArtifactKind> artifactKindFromString(const QString& raw)
{
    return enumFromString(kKinds, raw);
}

const QList<ArtifactKind>& allArtifactKinds()
{
    // Built on the first call, which the language makes thread-safe for a local static.
    static const QList<ArtifactKind> all = [] {
        QList<ArtifactKind> list;
        for (const auto& entry : kKinds)
            list.append(entry.first);
        return list;
    }();
    return all;
}

} // namespace vellumtide
