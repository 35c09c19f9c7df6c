/*
 * Turns a removal method into its word and back; both directions read one table, so a method added
 * there is known to each, while an unknown word can yield no method.
 */
#include "apps/AppRemovalOutcome.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {

constexpr EnumNames<AppRemovalOutcome::Method, 3> methodNames { {
    { AppRemovalOutcome::Method::trash, "trash" },
    { AppRemovalOutcome::Method::homebrew, "homebrew" },
    { AppRemovalOutcome::Method::flatpak, "flatpak" },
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
