#pragma once

#include <QDateTime>
#include <QString>

namespace vellumtide {

// How long ago `since` was, as pages show it for dates such as a last use or update: "just now"
// when less than 60 seconds have passed (a date in the future included), else the short relative
// text of the current locale (QLocale's default), such as "5 min. ago", "2 hr. ago" or
// "3 days ago". The largest calendar unit that is not zero is used, counted in the local time zone.
// `now` is a parameter so that callers with their own clock, and tests, get a fixed reference.
// Safe from any thread.
QString relativeTimeText(const QDateTime& since, const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace vellumtide
