#pragma once

#include <QString>

#include <string>
#include <string_view>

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

} // namespace vellumtide::test
