#include "platform/CodeSigning.h"

namespace vellumtide::CodeSigning {

std::optional<QString> teamIdentifier(const QString& /*bundle*/)
{
    // Only macOS signs bundles with a team; elsewhere there is nothing to read, and guessing a team
    // would tie unrelated Group Containers to an application.
    return std::nullopt;
}

} // namespace vellumtide::CodeSigning
