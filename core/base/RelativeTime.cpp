#include "base/RelativeTime.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <memory>
#include <mutex>

namespace vellumtide {

namespace {

struct Elapsed {
    qint64 amount;
    URelativeDateTimeUnit unit;
};

// Whole calendar units from `from` to `to` (to >= from), largest first, as a calendar counts them:
// years, then months, then weeks and days, then hours, minutes and seconds of the remainder.
Elapsed largestElapsedUnit(const QDateTime& from, const QDateTime& to)
{
    int years = 0;
    while (from.addYears(years + 1) <= to)
        ++years;
    QDateTime cursor = from.addYears(years);
    int months = 0;
    while (cursor.addMonths(months + 1) <= to)
        ++months;
    cursor = cursor.addMonths(months);
    qint64 days = cursor.daysTo(to);
    if (cursor.addDays(days) > to) --days;
    cursor = cursor.addDays(days);
    const qint64 seconds = cursor.secsTo(to);

    if (years > 0) return { years, UDAT_REL_UNIT_YEAR };
    if (months > 0) return { months, UDAT_REL_UNIT_MONTH };
    if (days >= 7) return { days / 7, UDAT_REL_UNIT_WEEK };
    if (days > 0) return { days, UDAT_REL_UNIT_DAY };
    if (seconds >= 3600) return { seconds / 3600, UDAT_REL_UNIT_HOUR };
    if (seconds >= 60) return { seconds / 60, UDAT_REL_UNIT_MINUTE };
    return { seconds, UDAT_REL_UNIT_SECOND };
}

// One formatter for the process, made again only when the default locale changes. ICU formatters
// are not documented as safe for concurrent use, so formatting holds the lock.
class SharedRelativeDateFormatter {
public:
    QString format(const Elapsed& elapsed)
    {
        const std::lock_guard lock(mutex);
        const QString localeName = QLocale().bcp47Name();
        if (!formatter || localeName != formatterLocale) {
            UErrorCode status = U_ZERO_ERROR;
            const icu::Locale locale = icu::Locale::forLanguageTag(localeName.toStdString(), status);
            formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
                U_SUCCESS(status) ? locale : icu::Locale::getEnglish(), nullptr, UDAT_STYLE_SHORT,
                UDISPCTX_CAPITALIZATION_NONE, status);
            formatterLocale = localeName;
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString text;
        formatter->formatNumeric(-static_cast<double>(elapsed.amount), elapsed.unit, text, status);
        return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    }

private:
    std::mutex mutex;
    std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
    QString formatterLocale;
};

SharedRelativeDateFormatter& sharedRelativeDateFormatter()
{
    static SharedRelativeDateFormatter shared;
    return shared;
}

} // namespace

QString relativeTimeText(const QDateTime& since, const QDateTime& now)
{
    if (since.secsTo(now) < 60) return QStringLiteral("just now");
    return sharedRelativeDateFormatter().format(largestElapsedUnit(since.toLocalTime(), now.toLocalTime()));
}

} // namespace vellumtide
