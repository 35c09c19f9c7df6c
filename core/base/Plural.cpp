/*
 * Joins number, space and noun; only 1 takes `one`, so 0 takes `many`.
 */
#include "base/Plural.h"

namespace vellumtide::Plural {

QString counted(qsizetype count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(count == 1 ? one : many);
}

} // namespace vellumtide::Plural
