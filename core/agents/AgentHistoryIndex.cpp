#include "agents/AgentHistoryIndex.h"

#include "base/NormalizedPath.h"

namespace vellumtide {

QString AgentHistoryIndex::normalize(const QString& path)
{
    return normalizedPath(path);
}

} // namespace vellumtide
