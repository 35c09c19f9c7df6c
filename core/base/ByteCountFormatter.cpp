#include "base/ByteCountFormatter.h"

#include <array>

namespace vellumtide::ByteCountFormatter {

namespace {

struct Unit {
    const char* name;
    int decimals;
};

constexpr std::array<Unit, 5> units { { { "KB", 0 }, { "MB", 1 }, { "GB", 2 }, { "TB", 2 }, { "PB", 2 } } };

constexpr quint64 powerOfTen(int exponent)
{
    quint64 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// Rounds bytes / divisor to `decimals` places in integer arithmetic, giving hundredths or tenths as
// a whole number, so that 1,050,000 bytes is exactly 1.1 MB rather than a binary near miss.
quint64 roundedScaled(quint64 bytes, quint64 divisor, int decimals)
{
    const quint64 step = divisor / powerOfTen(decimals);
    return bytes / step + (bytes % step >= (step + 1) / 2 ? 1 : 0);
}

QString decimalText(quint64 scaled, int decimals)
{
    const quint64 scale = powerOfTen(decimals);
    QString text = QString::number(scaled / scale);
    QString fraction = QStringLiteral("%1").arg(scaled % scale, decimals, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty()) text += QLatin1Char('.') + fraction;
    return text;
}

QString magnitudeText(quint64 bytes)
{
    if (bytes < 1000)
        return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    quint64 divisor = 1000;
    for (size_t i = 0; i < units.size(); ++i, divisor *= 1000) {
        const Unit& unit = units[i];
        const quint64 scaled = roundedScaled(bytes, divisor, unit.decimals);
        const bool last = i + 1 == units.size();
        if (last || scaled < 1000 * powerOfTen(unit.decimals))
            return decimalText(scaled, unit.decimals) + QLatin1Char(' ') + QLatin1String(unit.name);
    }
    Q_UNREACHABLE();
}

} // namespace

QString string(qint64 fromByteCount)
{
    // The magnitude of the smallest count does not fit a signed value, so negate in unsigned arithmetic.
    const quint64 magnitude
        = fromByteCount < 0 ? 0 - static_cast<quint64>(fromByteCount) : quint64(fromByteCount);
    const QString text = magnitudeText(magnitude);
    return fromByteCount < 0 ? QLatin1Char('-') + text : text;
}

} // namespace vellumtide::ByteCountFormatter
