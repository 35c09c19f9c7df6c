#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// What a removable folder holds. Declaration order is the order of allCases().
enum class ArtifactKind { dependencies, buildOutput, cache, virtualEnv, wholeProject, unknown };

QString toString(ArtifactKind kind);
std::optional<ArtifactKind> artifactKindFromString(const QString& raw);
const QList<ArtifactKind>& allArtifactKinds();

} // namespace vellumtide
