/*
 * Turns the texts docker prints into byte counts, instants and label maps, and supplies the
 * comparators that order images, containers and volumes. A size is cut down by leadingPart, split
 * into number and unit by unitStart, then scaled through multiplier; a date loses its fraction in
 * wholeSeconds before its shape is checked. Unreadable sizes and counts become 0, so a caller
 * can't tell them from a true zero, while an unreadable date is absent.
 */
#include "docker/DockerValueTexts.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellumtide::DockerService {

namespace {

// One past the largest qint64. A double holds it exactly but would round the qint64 maximum up to
// it, so the range check must use >=.
constexpr double twoToThe63 = 9223372036854775808.0;

// Where the unit starts: at the first letter, unless that letter opens an exponent ("1e+03MB", as
// docker writes sizes of three significant digits from 1,000 units on), which is part of the number.
qsizetype unitStart(const QString& part)
{
    qsizetype i = 0;
    while (i < part.size() && !part[i].isLetter())
        ++i;
    // For "1e+03MB" the letter at index 1 is followed by a sign and digits, so the unit starts at
    // index 5. Without a digit after it, the "e" itself starts the unit.
    if (i >= part.size() || (part[i] != u'e' && part[i] != u'E')) return i;
    qsizetype digits = i + 1;
    if (digits < part.size() && (part[digits] == u'+' || part[digits] == u'-')) ++digits;
    if (digits >= part.size() || !part[digits].isDigit()) return i;
    while (digits < part.size() && part[digits].isDigit())
        ++digits;
    // Stray characters after the exponent stay in the number part, where parseSize's pattern
    // rejects them.
    while (digits < part.size() && !part[digits].isLetter())
        ++digits;
    return digits;
}

// Case-sensitive and decimal: "KiB" has no entry, which makes parseSize return 0.
std::optional<double> multiplier(const QString& unit)
{
    static const QHash<QString, double> units { { QStringLiteral("B"), 1.0 }, { QStringLiteral("kB"), 1e3 },
        { QStringLiteral("KB"), 1e3 }, { QStringLiteral("MB"), 1e6 }, { QStringLiteral("GB"), 1e9 },
        { QStringLiteral("TB"), 1e12 } };
    const auto found = units.constFind(unit);
    if (found == units.cend()) return std::nullopt;
    return *found;
}

// Stops at a blank or "(", so "2.4GB (50%)" and "2.4GB(50%)" both give "2.4GB", while "2.4 GB"
// loses its unit.
QString leadingPart(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace() && trimmed[end] != u'(')
        ++end;
    return trimmed.left(end);
}

bool codePointsLess(const QString& left, const QString& right)
{
    // UTF-16 order would put surrogate pairs before U+E000 to U+FFFF; comparing UCS-4 keeps true
    // code point order.
    const QList<uint> a = left.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> b = right.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

// The time of day without its fraction, or nothing when the fraction is not all digits.
std::optional<QString> wholeSeconds(const QString& time)
{
    const qsizetype point = time.indexOf(u'.');
    if (point < 0) return time;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(time.mid(point + 1)).hasMatch()) return std::nullopt;
    return time.left(point);
}

} // namespace

qint64 parseSize(const QString& text)
{
    const QString part = leadingPart(text);
    const qsizetype unitAt = unitStart(part);
    if (part.isEmpty() || unitAt >= part.size()) return 0;
    static const QRegularExpression number(
        QStringLiteral("^(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString digits = part.left(unitAt);
    const std::optional<double> unit = multiplier(part.mid(unitAt));
    if (!unit || !number.match(digits).hasMatch()) return 0;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok) return 0;
    // Rounding comes before the cast, which would otherwise truncate a product landing just under
    // a whole byte.
    const double product = std::round(value * *unit);
    if (!std::isfinite(product) || product >= twoToThe63) return 0;
    return static_cast<qint64>(product);
}

std::optional<QDateTime> parseDate(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList pieces = text.split(blanks, Qt::SkipEmptyParts);
    // The fourth piece is the zone's name; it is ignored, since the numeric offset in the third
    // decides.
    if (pieces.size() != 3 && pieces.size() != 4) return std::nullopt;
    const std::optional<QString> time = wholeSeconds(pieces[1]);
    if (!time) return std::nullopt;
    static const QRegularExpression shape(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2}) ([+-])([0-9]{2})([0-9]{2})$"));
    const QRegularExpressionMatch match = shape.match(pieces[0] + u' ' + *time + u' ' + pieces[2]);
    if (!match.hasMatch()) return std::nullopt;
    const auto field = [&match](int index) { return match.captured(index).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime clock(field(4), field(5), field(6));
    // The pattern checks digits only, so "2024-02-30" or hour 25 gets this far and is refused
    // here.
    if (!date.isValid() || !clock.isValid() || field(8) > 23 || field(9) > 59) return std::nullopt;
    // "+0100" gives 3600 seconds, so 10:23:45 becomes 09:23:45 UTC.
    const int offset = (field(8) * 3600 + field(9) * 60) * (match.captured(7) == u"-" ? -1 : 1);
    return QDateTime(date, clock, Qt::OffsetFromUTC, offset).toUTC();
}

qint64 parseCount(const std::optional<QString>& text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.value_or(QString()).trimmed();
    if (!integer.match(trimmed).hasMatch()) return 0;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // A number too long for qint64 passes the pattern but fails the conversion, and counts as 0.
    return ok ? value : 0;
}

QHash<QString, QString> parseLabels(const QString& text)
{
    QHash<QString, QString> labels;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "b=x=y" stores "x=y" under "b".
        const qsizetype equals = piece.indexOf(u'=');
        const QString key = piece.left(equals < 0 ? piece.size() : equals).trimmed();
        if (key.isEmpty()) continue;
        labels.insert(key, equals < 0 ? QString() : piece.mid(equals + 1).trimmed());
    }
    return labels;
}

std::optional<QString> composeProject(const QHash<QString, QString>& labels)
{
    const QString project = labels.value(QStringLiteral("com.docker.compose.project")).trimmed();
    // A label that is present but blank counts as no project.
    if (project.isEmpty()) return std::nullopt;
    return project;
}

qint64 saturatingAdd(qint64 left, qint64 right)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(left, right, &sum)) return sum;
    // Addition overflows only when both operands share a sign, so the sign of `right` tells which
    // limit was crossed.
    return right > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

bool imageComesFirst(const DockerImage& left, const DockerImage& right)
{
    // Names are normalised only on equal sizes; a full tie returns false both ways, as a strict
    // order requires.
    if (left.uniqueBytes != right.uniqueBytes) return left.uniqueBytes > right.uniqueBytes;
    return codePointsLess(left.displayName(), right.displayName());
}

bool containerComesFirst(const DockerContainer& left, const DockerContainer& right)
{
    if (left.isRunning() != right.isRunning()) return left.isRunning();
    return codePointsLess(left.name, right.name);
}

bool volumeComesFirst(const DockerVolume& left, const DockerVolume& right)
{
    if (left.sizeBytes != right.sizeBytes) return left.sizeBytes > right.sizeBytes;
    return codePointsLess(left.name, right.name);
}

} // namespace vellumtide::DockerService
