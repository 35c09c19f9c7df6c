#pragma once

#include <QString>

#include <optional>

namespace vellumtide::CodeSigning {

// The code-signing team of the application bundle at `bundle`: none when it is unsigned, signed
// ad hoc, or when this platform has no code signing of application bundles (everywhere but macOS).
std::optional<QString> teamIdentifier(const QString& bundle);

} // namespace vellumtide::CodeSigning
