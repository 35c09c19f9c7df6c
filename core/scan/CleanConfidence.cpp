/*
 * Converts confidence levels to and from their names through one table, so both directions agree.
 */
#include "scan/CleanConfidence.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {
// A new enumerator needs a row here, and the count raised with it.
constexpr EnumNames<CleanConfidence, 4> kConfidences { {
    { CleanConfidence::safe, "safe" },
    { CleanConfidence::caution, "caution" },
    { CleanConfidence::ignoredButUnknown, "ignoredButUnknown" },
    { CleanConfidence::reclonable, "reclonable" },
} };
} // namespace

QString toString(CleanConfidence confidence)
{
    return enumToString(kConfidences, confidence);
}
std::optional<CleanConfidence> cleanConfidenceFromString(const QString& raw)
{
    return enumFromString(kConfidences, raw);
}

} // namespace vellumtide
