#pragma once

#include <QString>

#include <optional>

namespace vellumtide {

// How safe a removal is; only `safe` is ever pre-selected.
enum class CleanConfidence { safe, caution, ignoredButUnknown, reclonable };

QString toString(CleanConfidence confidence);
std::optional<CleanConfidence> cleanConfidenceFromString(const QString& raw);

} // namespace vellumtide
