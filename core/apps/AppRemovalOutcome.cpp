#include "apps/AppRemovalOutcome.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {

constexpr EnumNames<AppRemovalOutcome::Method, 2> methodNames { {
    { AppRemovalOutcome::Method::trash, "trash" },
    { AppRemovalOutcome::Method::homebrew, "homebrew" },
} };

} // namespace

QString toString(AppRemovalOutcome::Method method)
{
    return enumToString(methodNames, method);
}

std::optional<AppRemovalOutcome::Method> appRemovalMethodFromString(const QString& raw)
{
    return enumFromString(methodNames, raw);
}

} // namespace vellumtide
