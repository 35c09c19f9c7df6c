/*
 * Makes one shell word of a text: it's becomes 'it'\''s', empty text becomes ''.
 */
#include "base/Shell.h"

namespace vellumtide::Shell {

QString quote(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace vellumtide::Shell
