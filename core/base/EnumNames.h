#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace vellumtide {

// One constexpr table per string-valued enumeration gives both directions of its raw values.
template <typename Enum, size_t N>
using EnumNames = std::array<std::pair<Enum, const char*>, N>;

template <typename Enum, size_t N>
QString enumToString(const EnumNames<Enum, N>& table, Enum value)
{
    for (const auto& [e, raw] : table)
        if (e == value)
            return QString::fromLatin1(raw);
    return {};
}

// Raw values match exactly and case-sensitively; any other text gives no value.
template <typename Enum, size_t N>
std::optional<Enum> enumFromString(const EnumNames<Enum, N>& table, const QString& raw)
{
    for (const auto& [e, name] : table)
        if (raw == QLatin1String(name))
            return e;
    return std::nullopt;
}

} // namespace vellumtide
