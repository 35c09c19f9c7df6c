#include "base/UrlSorting.h"

#include <algorithm>

namespace vellumtide {

namespace {

// UTF-16 code units would put U+E000…U+FFFF after the characters beyond U+FFFF (which are stored
// as surrogates, D800…DFFF); this rank of a unit restores the order of the characters themselves.
char16_t codePointRank(char16_t unit)
{
    if (unit >= 0xE000) return static_cast<char16_t>(unit - 0x800);
    if (unit >= 0xD800) return static_cast<char16_t>(unit + 0x2000);
    return unit;
}

} // namespace

bool precedesByPath(const QString& a, const QString& b)
{
    const auto [left, right] = std::mismatch(a.cbegin(), a.cend(), b.cbegin(), b.cend());
    if (right == b.cend()) return false;
    if (left == a.cend()) return true;
    return codePointRank(left->unicode()) < codePointRank(right->unicode());
}

void sortByPath(QStringList& paths)
{
    std::stable_sort(paths.begin(), paths.end(), precedesByPath);
}

} // namespace vellumtide
