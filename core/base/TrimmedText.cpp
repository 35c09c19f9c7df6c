/*
 * Trims by moving two indexes inward past tabs and Unicode space separators, so a no-break space
 * is removed too, while a newline stops it.
 */
#include "base/TrimmedText.h"

namespace vellumtide {

namespace {
bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

QString trimmedOfSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace vellumtide
