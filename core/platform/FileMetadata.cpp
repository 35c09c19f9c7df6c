/*
 * Answers every request with no date, whichever bundle is asked about.
 */
#include "platform/FileMetadata.h"

namespace vellumtide::FileMetadata {

std::optional<QDateTime> lastUsedDate(const QString& /*bundle*/)
{
    return std::nullopt;
}

} // namespace vellumtide::FileMetadata
