#pragma once

#include <QString>

namespace vellumtide {

// The coding agents' history, indexed for the views.
struct AgentHistoryIndex {
    // The agents' path form: normalizedPath() (base/NormalizedPath.h).
    static QString normalize(const QString& path);
};

} // namespace vellumtide
