#pragma once

#include <QString>

#include <gtest/gtest-printers.h>

#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace vellumtide::test {

// GoogleTest refuses a case name with anything but letters, digits and '_', so a table row's text
// (a path, an address, a label) is squeezed into one: every other run of characters becomes a single
// '_', and none is left at either end so that names stay easy to type in a filter. Text with no letter
// or digit at all gives "empty", since a case name may not be blank.
inline std::string caseName(std::string_view text)
{
    std::string name;
    bool gap = false;
    for (const char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept) {
            gap = !name.empty();
            continue;
        }
        if (gap) name += '_';
        gap = false;
        name += c;
    }
    return name.empty() ? std::string("empty") : name;
}

inline std::string caseName(const char* text)
{
    return caseName(std::string_view(text));
}
inline std::string caseName(const std::string& text)
{
    return caseName(std::string_view(text));
}
inline std::string caseName(const QString& text)
{
    return caseName(text.toStdString());
}

inline std::string rowText(const char* text)
{
    return text ? std::string(text) : std::string("(none)");
}
inline std::string rowText(std::string_view text)
{
    return std::string(text);
}
inline std::string rowText(const QString& text)
{
    return text.toStdString();
}

// A table row that names itself (by `name`, or by `label` where its table calls it so) and has no printer of
// its own. GoogleTest would print such a row as its bytes in a failure ("144-byte object <20-CC …>"); it is
// printed by its name instead, the name its case is called by.
template <typename Row>
concept PrintsItself = requires(const Row& row, std::ostream* os)
{
    PrintTo(row, os);
};
template <typename Row>
concept HasName = requires(const Row& row)
{
    rowText(row.name);
};
template <typename Row>
concept HasLabel = requires(const Row& row)
{
    rowText(row.label);
};
template <typename Row>
concept SelfNamedRow = std::is_class_v<Row> && !PrintsItself<Row> && (HasName<Row> || HasLabel<Row>);

template <SelfNamedRow Row> std::string rowName(const Row& row)
{
    if constexpr (HasName<Row>)
        return rowText(row.name);
    else
        return rowText(row.label);
}

} // namespace vellumtide::test

namespace testing::internal {

template <typename Row>
requires vellumtide::test::SelfNamedRow<Row>
class UniversalPrinter<Row> {
public:
    static void Print(const Row& row, std::ostream* os)
    {
        *os << "the row \"" << vellumtide::test::rowName(row) << '"';
    }
};

} // namespace testing::internal
