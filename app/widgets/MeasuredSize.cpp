/*
 * Formats an optional byte count; a measured 0 still goes through the formatter.
 */
#include "widgets/MeasuredSize.h"

#include "base/ByteCountFormatter.h"

namespace mossgate::MeasuredSize {

QString text(std::optional<qint64> bytes)
{
    return bytes ? vellumtide::ByteCountFormatter::string(*bytes) : QString(QChar(0x2026));
}

} // namespace mossgate::MeasuredSize
